/*
 * Checks the wheel colliders by letting a small car rig act on them in a simulated scene. The car
 * tests build a tagged road and a car through the fixture, let the springs settle, then apply
 * torque, brakes, steering or a push and compare the body's motion with simple mechanics or tight
 * limits. The settling comes first because distances and speeds measured earlier would include the
 * drop onto the springs. The curve tests evaluate friction alone, and the last two use scenes of
 * their own: a wheel without a body, and one car standing on another.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "physics_scene.h"

namespace nm::test {
namespace {

constexpr float kG = 9.81f;

// Grade is rise over run, so 0.1 becomes atan(0.1), about 5.7 degrees. The angle is negative
// because a positive turn about x would tip +z downward.
Quat slope(float grade) { return glm::angleAxis(-std::atan(grade), Vec3(1, 0, 0)); }  // rises toward +z

TEST(WheelFrictionCurve, RisesToItsExtremumThenFallsToItsAsymptote) {
  // In order: slip and value at the peak, slip and value where the curve levels off, and a factor
  // on the result. Slip counts by size, so -1 gives 300 as 1 does.
  const WheelFrictionCurve c{1, 300, 2, 150, 1};
  EXPECT_EQ(c.evaluate(0), 0);
  EXPECT_FLOAT_EQ(c.evaluate(1), 300);
  EXPECT_FLOAT_EQ(c.evaluate(-1), 300);
  EXPECT_FLOAT_EQ(c.evaluate(2), 150);
  EXPECT_FLOAT_EQ(c.evaluate(50), 150);
  EXPECT_GT(c.evaluate(0.5f), 150);
  EXPECT_FLOAT_EQ(c.limit(0.1f), 300);  // gripping tyres hold the peak
  EXPECT_FLOAT_EQ((WheelFrictionCurve{1, 1, 2, 1, 0.5f}.evaluate(3)), 0.5f);
}

struct CarFixture : ::testing::Test {
  PhysicsScene s;
  CarRig car;
  void build(Vec3 pos, Quat groundRot, const WheelFrictionCurve& curve) {
    // The box is 1 m thick and centred at y = -0.5, which puts the level road's surface at y = 0.
    // It reaches 400 m either way along z, room enough for the braking run that starts at -300.
    GameObject* g = s.staticBox("Road", {0, -0.5f, 0}, {40, 1, 800}, groundRot);
    g->setTag("track");
    car = CarRig::make(s, pos, groundRot, curve);
    s.simulate(1.5);  // settle on the springs
  }
  Vec3 pos() const { return car.body->gameObject().position(); }
};

TEST_F(CarFixture, StandsOnItsSpringsAtTheirTargetWithNoVelocity) {
  build({0, 0.1f, 0}, Quat(1, 0, 0, 0), {1, 1, 2, 1, 1});
  for (auto* w : car.wheels) {
    EXPECT_TRUE(w->isGrounded());
    EXPECT_NEAR(w->compression(), 0.15f, 0.02f);
    EXPECT_NEAR(w->sprungMass(), 300, 1e-3);
    WheelHit hit;
    ASSERT_TRUE(w->GetGroundHit(hit));
    // 300 kg on a wheel weighs 2943 N, so the allowed 60 N is about 2 %.
    EXPECT_NEAR(hit.force, 300 * kG, 60);
    EXPECT_EQ(hit.collider->tag(), "track");
  }
  EXPECT_LT(glm::length(car.body->velocity()), 1e-3f);
}

TEST_F(CarFixture, BrakesFrom100KphWithinTenPercentOfTheFrictionDistance) {
  // Peak and asymptote are both 1, so grip stays the same however far the tyres slip, and the
  // constant-friction formula below applies.
  build({0, 0.1f, -300}, Quat(1, 0, 0, 0), {1, 1, 2, 1, 1});
  const float v0 = 100 / 3.6f;
  car.body->setVelocity({0, 0, v0});
  for (auto* w : car.wheels) {
    // Rolling at the car's speed before the brakes go on.
    w->brakeTorque = 0;
  }
  s.step();
  const float z0 = pos().z;
  car.brake(4000);
  // At 9.81 m/s² the stop from 27.8 m/s takes about 2.8 s; the rest of the time shows that the car
  // then stays put.
  s.simulate(6);
  const float ideal = v0 * v0 / (2 * 1.0f * kG);  // 39.3 m
  EXPECT_NEAR(pos().z - z0, ideal, ideal * 0.1f);
  EXPECT_LT(glm::length(car.body->velocity()), 0.05f);
  EXPECT_NEAR(pos().x, 0, 0.3f);
}

TEST_F(CarFixture, MotorTorqueDrivesItAndRpmFollowsTheDirectionOfTravel) {
  build({0, 0.1f, 0}, Quat(1, 0, 0, 0), {1, 1, 2, 0.8f, 1});
  for (float torque : {600.0f, -600.0f}) {
    SCOPED_TRACE(torque);
    car.drive(torque);
    car.brake(0);
    const float z0 = pos().z;
    s.simulate(3);
    const float moved = pos().z - z0;
    const float v = car.body->velocity().z;
    EXPECT_GT(std::abs(moved), 2.0f);
    EXPECT_EQ(moved > 0, torque > 0);
    for (auto* w : car.wheels) {
      // With a 0.35 m radius, 100 rpm is 2.2 m * 100 / 60, about 3.7 m/s. The comparison is
      // signed, so reverse travel needs negative rpm.
      EXPECT_EQ(w->rpm() > 0, torque > 0);
      // Rolling: surface speed matches the ground.
      EXPECT_NEAR(w->rpm() * 2 * 3.14159265f * 0.35f / 60, v, 0.1f + 0.05f * std::abs(v));
    }
    // Stops the car before the torque is reversed; otherwise the second pass would begin with
    // forward speed and could still end up ahead of its z0.
    car.drive(0);
    car.brake(4000);
    s.simulate(3);
  }
}

TEST_F(CarFixture, BrakedOnATenPercentSlopeItHolds) {
  build({0, 0.1f, 0}, slope(0.1f), {1, 1, 2, 1, 1});
  car.brake(3000);
  s.simulate(1);
  const Vec3 start = pos();
  double maxSpeed = 0;
  for (int i = 0; i < 500; ++i) {
    s.step();
    car.body->wakeUp();  // stay awake, so holding is the tyres' work, not sleep's
    // The peak is kept as well as the distance, because a car rocking back and forth could finish
    // close to its start.
    maxSpeed = std::max<double>(maxSpeed, glm::length(car.body->velocity()));
  }
  EXPECT_LT(glm::length(pos() - start), 0.1f);
  EXPECT_LT(maxSpeed, 0.02);
}

TEST_F(CarFixture, LargeCurveValuesNeitherJitterNorCreep) {
  // The standing-still grip that traffic uses: 2500 at the peak, 1250 beyond, light brakes.
  build({0, 0.1f, 0}, Quat(1, 0, 0, 0), {1, 2500, 2, 1250, 1});
  car.brake(50);
  car.body->setVelocity({0.3f, 0, 0.5f});  // a nudge forward and sideways
  s.simulate(2);
  const Vec3 start = pos();
  double maxSpeed = 0, maxSpin = 0;
  for (int i = 0; i < 250; ++i) {
    s.step();
    car.body->wakeUp();
    maxSpeed = std::max<double>(maxSpeed, glm::length(car.body->velocity()));
    // Spin is watched separately: a body can rock in place with hardly any linear velocity.
    maxSpin = std::max<double>(maxSpin, glm::length(car.body->angularVelocity()));
  }
  EXPECT_LT(glm::length(pos() - start), 0.01f);
  EXPECT_LT(maxSpeed, 0.01);
  EXPECT_LT(maxSpin, 0.01);
}

TEST_F(CarFixture, SteeringTurnsTheCarTowardPlusX) {
  build({0, 0.1f, 0}, Quat(1, 0, 0, 0), {1, 1, 2, 0.8f, 1});
  car.wheels[0]->steerAngle = 20;
  car.wheels[1]->steerAngle = 20;
  car.drive(400);
  s.simulate(3);
  EXPECT_GT(pos().x, 0.5f);
  const float yaw = car.body->gameObject().eulerAngles().y;
  EXPECT_GT(yaw, 5);
  // The upper bound rules out a left turn reported as a large positive angle, such as 350.
  EXPECT_LT(yaw, 180);
}

TEST(WheelCollider, WithoutABodyDoesNothingAndSaysSo) {
  PhysicsScene s;
  GameObject* o = s.object("Loose", {0, 1, 0});
  auto& w = o->addComponent<WheelCollider>();
  // Torque is applied so that the zero rpm below means the wheel ignored it, not that nothing
  // drove it.
  w.motorTorque = 100;
  s.step();
  EXPECT_FALSE(w.isGrounded());
  EXPECT_EQ(w.rpm(), 0);
}

// A car that drives off on another car's roof wakes the car under it in the same step, whichever
// of the two was made first, and leaves it asleep while it stands still.
TEST(WheelCollider, DrivingOnASleepingCarWakesItWhicheverCameFirst) {
  for (const bool lowerFirst : {true, false}) {
    SCOPED_TRACE(lowerFirst ? "the lower car made first" : "the upper car made first");
    PhysicsScene s;
    s.staticBox("Road", {0, -0.5f, 0}, {40, 1, 40});
    const WheelFrictionCurve grip{1, 1, 2, 0.8f, 1};
    const Vec3 lowerAt(0, 0, 0), upperAt(0, 0.85f + 0.2f, 0);  // the lower car's roof is 0.85 m up
    CarRig lower, upper;
    if (lowerFirst) lower = CarRig::make(s, lowerAt, Quat(1, 0, 0, 0), grip);
    upper = CarRig::make(s, upperAt, Quat(1, 0, 0, 0), grip, 300);
    if (!lowerFirst) lower = CarRig::make(s, lowerAt, Quat(1, 0, 0, 0), grip);
    s.simulate(1.5);  // settled, the upper one on the lower one's roof
    ASSERT_TRUE(upper.wheels[2]->isGrounded());
    WheelHit hit;
    ASSERT_TRUE(upper.wheels[2]->GetGroundHit(hit));
    // Makes sure the upper car really rests on the lower one. Were it standing on the road, the
    // waking checks would say nothing about contact between cars.
    EXPECT_EQ(hit.collider->attachedRigidbody(), lower.body);
    lower.body->sleep();
    upper.body->sleep();
    s.step();
    EXPECT_TRUE(lower.body->isSleeping());
    upper.drive(200);
    s.step();
    EXPECT_FALSE(upper.body->isSleeping());
    EXPECT_FALSE(lower.body->isSleeping());
  }
}

}  // namespace
}  // namespace nm::test
