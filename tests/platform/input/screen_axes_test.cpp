#include "platform/input/screen_axes.h"

#include <gtest/gtest.h>

namespace nm {
namespace {

// A phone standing on its edge, in each of the four ways the picture can turn: whichever edge
// points up the picture, gravity must read straight down the picture. The device readings are
// what a sensor measures, worked out by hand from which device axis points at the ground.
TEST(ScreenAxes, GravityPointsDownThePictureHoweverThePhoneIsTurned) {
  struct Case {
    const char* held;
    int angle;
    Vec3 device;  // gravity in the device's natural axes, in g
  };
  const Case cases[] = {
      {"upright", 0, {0, -1, 0}},
      {"landscape, right edge up", 90, {-1, 0, 0}},
      {"upside down", 180, {0, 1, 0}},
      {"landscape, left edge up", 270, {1, 0, 0}},
      {"landscape, reported as -90", -90, {1, 0, 0}},
      {"nearly landscape (88)", 88, {-1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    const Vec3 s = deviceToScreenAxes(c.device, c.angle);
    EXPECT_NEAR(s.x, 0, 1e-6);
    EXPECT_NEAR(s.y, -1, 1e-6);
    EXPECT_NEAR(s.z, 0, 1e-6);
  }
}

// Leaning the top of the picture away keeps its sideways part and the part out of the screen;
// lying face up reads into the screen whatever the turn.
TEST(ScreenAxes, RollToThePictureRightAndFaceUp) {
  for (int angle : {0, 90, 180, 270}) {
    SCOPED_TRACE(angle);
    // In landscape with the right edge up (90), gravity toward the picture's right is along the
    // device's -y; upside down along -x; left edge up along +y; upright along +x.
    const Vec3 towardRight = angle == 0 ? Vec3(1, 0, 0) : angle == 90 ? Vec3(0, -1, 0)
                           : angle == 180 ? Vec3(-1, 0, 0) : Vec3(0, 1, 0);
    const Vec3 s = deviceToScreenAxes(towardRight * 0.5f + Vec3(0, 0, -0.5f), angle);
    EXPECT_NEAR(s.x, 0.5f, 1e-6);
    EXPECT_NEAR(s.y, 0, 1e-6);
    EXPECT_NEAR(s.z, -0.5f, 1e-6);
    const Vec3 flat = deviceToScreenAxes({0, 0, -1}, angle);
    EXPECT_NEAR(flat.z, -1, 1e-6);
  }
}

}  // namespace
}  // namespace nm
