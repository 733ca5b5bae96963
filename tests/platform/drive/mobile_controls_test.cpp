#include <gtest/gtest.h>

#include <cmath>

#include "drive_scene.h"
#include "platform/drive/mobile_controls.h"

namespace nm::test {
namespace {

Vec2 centre(const Rect& r) { return {r.x + r.width * 0.5f, r.y + r.height * 0.5f}; }

struct ControlsTest : ::testing::Test {
  DriveScene s;
  MobileControls* controls = nullptr;
  CarController* car = nullptr;
  MobileControls::Layout l;

  void SetUp() override {
    s.road();
    car = s.car({0, 0.25f, 0});
    controls = &s.engine.createObject("Controls")->addComponent<MobileControls>();
    l = MobileControls::layout({static_cast<float>(s.engine.screenWidth()), static_cast<float>(s.engine.screenHeight())});
    s.simulate(0.5);
  }
  void TearDown() override { CarController::mobileInputMode = 0; }
  void frames(int n = 1) { s.simulate(n * 0.02); }
  DriveInput wish() const { return MobileControls::state(); }
};

TEST_F(ControlsTest, EveryModeHasPedalsAndAHandbrakeForMouseAndTouch) {
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    CarController::mobileInputMode = mode;
    s.input->setMousePosition(centre(l.gas));
    s.input->setMouseButton(0, true);
    frames();
    EXPECT_EQ(wish().vertical, 1);
    s.input->setMouseButton(0, false);
    s.input->touchDown(7, centre(l.brake));
    s.input->touchDown(8, centre(l.handbrake));
    frames();
    EXPECT_EQ(wish().vertical, -1);
    EXPECT_EQ(wish().handbrake, 1);
    s.input->touchUp(7);
    s.input->touchUp(8);
    frames(2);
    EXPECT_EQ(wish().vertical, 0);
    EXPECT_EQ(wish().handbrake, 0);
  }
}

TEST_F(ControlsTest, HiddenWhilePausedAndWhenTheCarTakesNoInput) {
  s.input->setMousePosition(centre(l.gas));
  s.input->setMouseButton(0, true);
  frames();
  EXPECT_TRUE(controls->showing());
  EXPECT_EQ(wish().vertical, 1);
  s.engine.clock().setTimeScale(0);  // the pause panel is up
  s.engine.frame(0.02);
  EXPECT_FALSE(controls->showing());
  EXPECT_EQ(wish().vertical, 0);
  s.engine.clock().setTimeScale(1);
  frames();
  EXPECT_TRUE(controls->showing());
  car->controlEnabled = false;  // a dead car
  frames();
  EXPECT_FALSE(controls->showing());
  EXPECT_EQ(wish().vertical, 0);
}

TEST_F(ControlsTest, APressThatBeganWhileTheyWereHiddenIsNotTheirs) {
  // The press lands on a panel (or an ad) over the controls; when the game runs again with the
  // pointers still held over the pedals, they stay released until pressed anew.
  s.engine.clock().setTimeScale(0);
  s.input->setMousePosition(centre(l.gas));
  s.input->setMouseButton(0, true);
  s.input->touchDown(5, centre(l.handbrake));
  s.engine.frame(0.02);
  s.engine.frame(0.02);
  s.engine.clock().setTimeScale(1);
  frames(3);
  ASSERT_TRUE(controls->showing());
  EXPECT_EQ(wish().vertical, 0);
  EXPECT_EQ(wish().handbrake, 0);
  EXPECT_EQ(car->throttle(), 0);
  s.input->touchUp(5);
  s.input->setMouseButton(0, false);
  frames();
  s.input->setMouseButton(0, true);
  frames();
  EXPECT_EQ(wish().vertical, 1) << "a press of their own works";
  s.input->touchDown(6, centre(l.brake));
  frames();
  EXPECT_EQ(wish().vertical, 0) << "gas and brake together";
}

TEST_F(ControlsTest, ButtonsSteerInModeZeroTogetherWithThePedal) {
  CarController::mobileInputMode = 0;
  s.input->touchDown(1, centre(l.right));
  s.input->touchDown(2, centre(l.gas));
  frames(25);
  EXPECT_EQ(wish().steer, 1);
  EXPECT_GT(car->steerAngle(), 5);  // the car turns its wheels
  EXPECT_GT(car->speed(), 5);
  s.input->touchUp(1);
  s.input->touchDown(3, centre(l.left));
  frames(25);
  EXPECT_EQ(wish().steer, -1);
  EXPECT_LT(car->steerAngle(), -1);
  controls->visible = false;
  frames();
  EXPECT_EQ(wish().steer, 0);
  EXPECT_EQ(wish().vertical, 0);
}

TEST_F(ControlsTest, TiltSteersInModeOne) {
  CarController::mobileInputMode = 1;
  ASSERT_EQ(controls->tiltFullLockDegrees, 25);
  ASSERT_EQ(controls->tiltDeadZoneDegrees, 3);
  struct Case {
    float rollDegrees;  // of the device, right side down positive
    float steer;        // expected
  } cases[] = {{0, 0}, {2.5f, 0}, {-2.5f, 0}, {25, 1}, {-14, -0.5f}, {64, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rollDegrees);
    const float x = std::sin(c.rollDegrees * kDegToRad);
    s.input->setAcceleration({x, -std::sqrt(1 - x * x), 0});
    frames();
    EXPECT_NEAR(wish().steer, c.steer, 0.01f);
  }
  // The buttons of mode 0 are not there.
  s.input->setAcceleration({0, -1, 0});
  s.input->touchDown(4, centre(l.right));
  frames();
  EXPECT_NEAR(wish().steer, 0, 0.01f);
}

TEST_F(ControlsTest, TheWheelTurnsAsFarAsItIsDraggedAndSpringsBack) {
  CarController::mobileInputMode = 2;
  const Vec2 c = l.wheelCentre;
  const float r = l.wheelRadius * 0.8f;
  auto at = [&](float degrees) {  // clockwise from the top of the wheel
    return c + Vec2(std::sin(degrees * kDegToRad), -std::cos(degrees * kDegToRad)) * r;
  };
  s.input->setMousePosition(at(0));
  s.input->setMouseButton(0, true);
  frames();
  for (float a = 10; a <= 90; a += 10) {  // a quarter turn to the right, in small moves
    s.input->setMousePosition(at(a));
    frames();
  }
  const float half = controls->wheelSteerDegrees * 0.5f;
  EXPECT_NEAR(controls->wheelAngle(), 90, 0.5f);
  EXPECT_NEAR(wish().steer, 90 / half, 0.01f);
  // Dragging on far past the wheel's edge still turns it, up to full lock.
  for (float a = 100; a <= 300; a += 20) {
    s.input->setMousePosition(c + (at(a) - c) * 2.5f);
    frames();
  }
  EXPECT_NEAR(wish().steer, 1, 1e-4f);
  // Let go: back to the centre.
  s.input->setMouseButton(0, false);
  frames(30);
  EXPECT_EQ(controls->wheelAngle(), 0);
  EXPECT_EQ(wish().steer, 0);
  // A press that starts away from the wheel does not take hold of it.
  s.input->setMousePosition({c.x + l.wheelRadius * 2, c.y - l.wheelRadius * 2});
  s.input->setMouseButton(0, true);
  frames();
  s.input->setMousePosition(at(90));
  frames(3);
  EXPECT_EQ(wish().steer, 0);
}

}  // namespace
}  // namespace nm::test
