/*
 * Pins down the angle conventions: Euler angles in degrees as pitch, yaw and roll in x, y and z,
 * with +z forward and +y up. The orientation tests turn angles into quaternions and compare the
 * rotated axes through expectNear, first with the bare conversions and then through a GameObject
 * in a local engine. The angle helper tests check scalar functions at their wrapping and clamping
 * edges.
 */
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/math.h"

using namespace nm;

namespace {

void expectNear(Vec3 a, Vec3 b, const char* what) {
  // The whole vectors are compared by distance, so for Euler angles 359.9999 does not match 0: a
  // reported angle must land on the right side of the wrap.
  EXPECT_NEAR(glm::distance(a, b), 0.0f, 1e-4f) << what << ": (" << a.x << ", " << a.y << ", " << a.z << ")";
}

TEST(Orientation, CubeFaceAnglesLookWhereTheyShould) {
  struct Case {
    Vec3 angles, forward, up;
  } cases[] = {
      {{0, 90, 0}, {1, 0, 0}, {0, 1, 0}},      // +x
      {{0, 270, 0}, {-1, 0, 0}, {0, 1, 0}},    // -x
      {{270, 0, 0}, {0, 1, 0}, {0, 0, -1}},    // +y, nose up
      {{90, 0, 0}, {0, -1, 0}, {0, 0, 1}},     // -y, nose down
      {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}},       // +z
      {{180, 0, 180}, {0, 0, -1}, {0, 1, 0}},  // -z with +y up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "angles " << c.angles.x << "," << c.angles.y << "," << c.angles.z);
    const Quat q = fromEuler(c.angles);
    expectNear(q * Vec3(0, 0, 1), c.forward, "forward");
    expectNear(q * Vec3(0, 1, 0), c.up, "up");
    // Round trip through reported angles gives the same rotation, angles in [0, 360).
    const Vec3 back = toEuler(q);
    // The angles themselves may differ from the input, since {180, 0, 180} and {0, 180, 0} are one
    // rotation. So only their range is checked here, and the forward and up directions below,
    // which together fix a rotation.
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.0f);
      EXPECT_LT(back[i], 360.0f);
    }
    expectNear(fromEuler(back) * Vec3(0, 0, 1), c.forward, "forward after round trip");
    expectNear(fromEuler(back) * Vec3(0, 1, 0), c.up, "up after round trip");
  }
}

TEST(Orientation, SignsOfTheThreeAngles) {
  // 0.5236 radians is 30 degrees, so forward becomes about (0.5, 0, 0.866).
  expectNear(fromEuler({0, 30, 0}) * Vec3(0, 0, 1), {std::sin(0.5236f), 0, std::cos(0.5236f)}, "yaw turns +z to +x");
  EXPECT_LT((fromEuler({10, 0, 0}) * Vec3(0, 0, 1)).y, 0.0f) << "positive pitch is nose down";
  EXPECT_GT((fromEuler({0, 0, 10}) * Vec3(1, 0, 0)).y, 0.0f) << "positive roll turns +x to +y";
  // Each negative angle gains a full turn: -20 becomes 340 and -45 becomes 315, while 10 stays.
  const Vec3 e = toEuler(fromEuler({-20, -45, 10}));
  expectNear(e, {340, 315, 10}, "negative angles are reported wrapped");
}

TEST(Orientation, FaceAPointWithWorldUp) {
  Engine engine;
  GameObject* o = engine.createObject("Eye");
  o->setPosition({1, 1, 1});
  // The starting roll shows that lookAt replaces the whole orientation: it must be gone
  // afterwards.
  o->setEulerAngles({0, 0, 45});
  o->lookAt({1, 1 + 1, 1 + 1});  // up and ahead at 45 degrees
  const Vec3 e = o->eulerAngles();
  expectNear(e, {315, 0, 0}, "yaw 0, pitch -45 (up), roll 0");
  o->lookAt({-4, 1, 1});
  expectNear(o->eulerAngles(), {0, 270, 0}, "facing -x");
}

TEST(Orientation, MovingAlongOwnAxes) {
  Engine engine;
  GameObject* o = engine.createObject("Mover");
  o->setEulerAngles({0, 90, 0});
  // With a yaw of 90, the local step (0, 0, 2) becomes (2, 0, 0) in the world.
  o->translate({0, 0, 2});
  expectNear(o->position(), {2, 0, 0}, "own forward is world +x");
  o->translate({0, 0, 2}, Space::World);
  expectNear(o->position(), {2, 0, 2}, "world forward");
}

TEST(AngleHelpers, LerpAngleTakesTheShorterArcUnwrapped) {
  struct Case {
    float a, b, t, expected;
  } cases[] = {
      {350, 10, 0.5f, 360},   // across 0, not back through 180
      {10, 350, 0.5f, 0},
      {0, 180, 0.5f, 90},     // exactly 180 goes the positive way
      {0, 190, 1.0f, -170},   // unwrapped result
      {720, 10, 1.0f, 730},
      {0, 90, 2.0f, 90},      // t clamped
      {0, 90, -1.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " -> " << c.b << " t=" << c.t);
    // The difference is reduced to the shorter arc and added to a: 720 to 10 is -710, which is +10
    // after two turns, hence 730.
    EXPECT_NEAR(lerpAngle(c.a, c.b, c.t), c.expected, 1e-4f);
  }
}

TEST(AngleHelpers, BlendClampsItsFactor) {
  EXPECT_FLOAT_EQ(blend(2.0f, 4.0f, 0.25f), 2.5f);
  EXPECT_FLOAT_EQ(blend(2.0f, 4.0f, 3.0f), 4.0f);
  EXPECT_FLOAT_EQ(blend(2.0f, 4.0f, -1.0f), 2.0f);
  // Alpha is blended like the other channels: halfway from 1 to 0 is 0.5.
  const Color c = blend(Color{0, 0, 0, 1}, Color{1, 0.5f, 0, 0}, 0.5f);
  EXPECT_EQ(c, (Color{0.5f, 0.25f, 0, 0.5f}));
}

// A single turn is added or taken away, whatever the size of the angle: -800 becomes -440, not
// -80, and is then inside the limits.
TEST(AngleHelpers, ClampAngleWrapsOnceThenClamps) {
  struct Case {
    float angle, min, max, expected;
  } cases[] = {
      {-370, -90, 90, -10},  // +360 once
      {370, -90, 90, 10},    // -360 once
      {-800, -720, 720, -440},
      {100, -90, 90, 90},
      {-100, -90, 90, -90},
      {45, -90, 90, 45},
      {360, -90, 90, 90},    // exactly 360 is not above 360: clamped, not wrapped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ClampAngle(" << c.angle << ", " << c.min << ", " << c.max << ")");
    EXPECT_FLOAT_EQ(ClampAngle(c.angle, c.min, c.max), c.expected);
  }
}

}  // namespace
