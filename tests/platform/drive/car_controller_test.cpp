/*
 * Drives a simulated car through its input axes and checks how it accelerates, brakes, steers,
 * holds a slope and reverses. Tests built on the fixture's scene call build() first, which lays
 * the road, creates the car and lets it settle; tests that loop over cases make a new scene for
 * each, so no motion carries over. Simulated time advances in fixed steps, and a hook called in
 * each one either records extremes or acts as the driver by writing the axes. Speeds from speed()
 * are in km/h, while body velocities are in metres per second.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "drive_scene.h"
#include "platform/physics/wheel_collider.h"

namespace nm::test {
namespace {

Quat slope(float grade) { return glm::angleAxis(-std::atan(grade), Vec3(1, 0, 0)); }  // rises toward +z

struct CarTest : ::testing::Test {
  DriveScene s;
  // Null until build() runs.
  CarController* car = nullptr;

  void build(Vec3 pos = {0, 0.25f, 0}) {
    s.road();
    car = s.car(pos);
    s.simulate(1);  // settle on the springs
  }
  Vec3 pos() const { return car->gameObject().position(); }
  // Zero means straight along +z. The result wraps at 180 degrees, so differences between large
  // headings need unwrapping.
  float heading() const {  // degrees, positive toward +x
    const Vec3 f = car->gameObject().forward();
    return std::atan2(f.x, f.z) * kRadToDeg;
  }
  float yawRate() const { return glm::dot(car->body()->angularVelocity(), Vec3(0, 1, 0)); }
  // Full throttle until the speed is reached; answers the seconds it took (negative: never).
  double accelerateTo(float kph, double limit = 30) {
    // The axis stays at full throttle after the return, and callers rely on that to keep the pedal
    // down.
    s.input->setAxis("Vertical", 1);
    return s.simulateUntil([&] { return car->speed() >= kph; }, limit);
  }
};

TEST_F(CarTest, FromStandstillReaches100KphInFiveToTwelveSecondsOnAStraightLine) {
  build();
  const float x0 = pos().x;
  float worst = 0;
  // Installed after build() so settling is not measured. It stays in place for the 500 m run too,
  // so the drift limit covers both stretches.
  s.hook->each = [&] { worst = std::max(worst, std::abs(pos().x - x0)); };
  const double t = accelerateTo(100);
  // A run that never reaches 100 km/h returns -1 and fails here.
  EXPECT_GE(t, 5.0);
  EXPECT_LE(t, 12.0);
  // On to 500 m at full throttle, up through the gears.
  const float z0 = pos().z;
  EXPECT_GT(s.simulateUntil([&] { return pos().z - z0 > 500; }, 40), 0);
  EXPECT_LT(worst, 0.5f);
  EXPECT_GE(car->gear(), 3);
  EXPECT_LE(car->engineRpm(), car->engine.redlineRpm + 200);
  EXPECT_NEAR(heading(), 0, 0.5f);
}

TEST_F(CarTest, FullBrakingFrom100KphStopsWithin50MetresAndStraight) {
  struct Case {
    bool abs;
    float maxMetres;
  };
  float withAbs = 0;
  // The anti-lock case must come first, since the second compares its distance with withAbs. Its
  // own limit of 1e9 m is no limit in practice.
  for (Case c : {Case{true, 50}, Case{false, 1e9f}}) {
    SCOPED_TRACE(c.abs);
    DriveScene scene;
    scene.road();
    CarController* cc = scene.car({0, 0.25f, 0});
    cc->antiLockBrakes = c.abs;
    scene.simulate(1);
    scene.input->setAxis("Vertical", 1);
    ASSERT_GT(scene.simulateUntil([&] { return cc->speed() >= 100; }, 20), 0);
    const Vec3 start = cc->gameObject().position();
    scene.input->setAxis("Vertical", -1);
    // Held at a standstill, the same pedal would go on to reverse the car, so the distance is
    // taken as soon as the speed falls below 0.5 km/h.
    ASSERT_GT(scene.simulateUntil([&] { return cc->speed() < 0.5f; }, 15), 0);
    const Vec3 end = cc->gameObject().position();
    const float metres = end.z - start.z;
    EXPECT_LT(metres, c.maxMetres);
    // 100 km/h is 27.8 m/s, so stopping in 30 m would take about 12.9 m/s², or 1.3 g.
    EXPECT_GT(metres, 30);  // no tyre stops a car from 100 km/h in less
    EXPECT_NEAR(end.x, start.x, 0.5f);
    if (c.abs) withAbs = metres;
    else EXPECT_GT(metres, withAbs);  // locked wheels slide further
  }
}

TEST_F(CarTest, HandbrakeHoldsItOnATenPercentSlopeBothWays) {
  for (float facing : {0.0f, 180.0f}) {
    for (bool handbrake : {true, false}) {
      SCOPED_TRACE(testing::Message() << "facing " << facing << " handbrake " << handbrake);
      DriveScene scene;
      const Quat ground = slope(0.1f);
      scene.road(9000, ground);
      // Both position and facing are given in the road's own frame and then tilted by the ground
      // rotation, so the car starts 0.25 m off the surface and parallel to it whichever way it
      // faces.
      CarController* cc = scene.car(ground * Vec3(0, 0.25f, 50), ground * glm::angleAxis(facing * kDegToRad, Vec3(0, 1, 0)));
      cc->handbrakeInput = handbrake ? 1.0f : 0.0f;
      scene.simulate(1);
      const Vec3 p0 = cc->gameObject().position();
      scene.simulate(5);
      const float moved = glm::length(cc->gameObject().position() - p0);
      if (handbrake) {
        EXPECT_LT(moved, 0.05f);
        EXPECT_LT(cc->speed(), 0.1f);
      } else {
        // Without any resistance, a 10% slope would move a car about 12 m in 5 s from rest, so 2 m
        // leaves ample room for drag.
        EXPECT_GT(moved, 2.0f);  // left alone it rolls away
      }
    }
  }
}

TEST_F(CarTest, WithTheControlSwitchOffThrottleDoesNothingAndTheCarRollsToAStop) {
  build();
  car->controlEnabled = false;
  s.input->setAxis("Vertical", 1);
  s.simulate(3);
  EXPECT_LT(car->speed(), 0.1f);
  EXPECT_EQ(car->throttle(), 0);
  EXPECT_NEAR(pos().z, 0, 0.05f);

  // Under way, then the switch goes off with the pedal still down.
  car->controlEnabled = true;
  ASSERT_GT(accelerateTo(50), 0);
  car->controlEnabled = false;
  s.simulate(0.02);  // the wheels' forces of the step before still act in this one
  float last = car->speed();
  bool slowing = true;
  s.hook->each = [&] {
    // Once false it stays false, so a single step that gains more than 0.01 km/h fails the test.
    slowing = slowing && car->speed() <= last + 0.01f;
    last = car->speed();
  };
  EXPECT_GT(s.simulateUntil([&] { return car->speed() < 0.5f; }, 60), 0);
  EXPECT_TRUE(slowing);
  EXPECT_EQ(car->throttle(), 0);
  EXPECT_EQ(car->currentInput().vertical, 0);
}

TEST_F(CarTest, LaneChangeAt120KphSettlesWithoutASpin) {
  build();
  ASSERT_GT(accelerateTo(120), 0);
  // A driver: hold 120 km/h and steer for a lane 3.5 m to the right (x), the way the keys
  // would, through the input axes.
  const float target = pos().x + 3.5f;
  float maxHeading = 0, maxYaw = 0;
  s.hook->each = [&] {
    // The floor keeps the division below from blowing up at low speed.
    const float v = std::max(5.0f, car->forwardSpeed());
    const float lateral = glm::dot(car->body()->velocity(), Vec3(1, 0, 0));
    // Steers by the remaining offset, less a share of the sideways speed so the car doesn't
    // overshoot. With 0.5 m to go and 0.4 m/s of drift, 0.45 - 0.44 leaves the wheel almost
    // centred.
    const float steer = (target - pos().x) * 0.9f - lateral * 1.1f;
    s.input->setAxis("Horizontal", std::clamp(steer * 30.0f / v, -1.0f, 1.0f));
    // Full throttle from 5 km/h too slow, full brake from 5 km/h too fast, proportional between.
    s.input->setAxis("Vertical", std::clamp((120 - car->speed()) * 0.2f, -1.0f, 1.0f));
    maxHeading = std::max(maxHeading, std::abs(heading()));
    maxYaw = std::max(maxYaw, std::abs(yawRate()));
  };
  s.simulate(4);
  EXPECT_NEAR(pos().x, target, 0.3f);
  EXPECT_LT(maxHeading, 15.0f);  // never sideways
  EXPECT_GT(maxHeading, 1.0f);   // it did turn
  s.simulate(2);
  EXPECT_LT(std::abs(yawRate()), 0.02f);
  EXPECT_NEAR(heading(), 0, 1.0f);
  EXPECT_NEAR(car->speed(), 120, 5);
}

TEST_F(CarTest, LettingGoStraightensACorrectionButKeepsARealTurn) {
  struct Case {
    double steerSeconds;
    bool backToStart;  // a correction returns to the heading it left; a turn keeps its new one
  } cases[] = {{0.3, true}, {2.2, false}, {2.9, false}, {3.6, false}};  // turns that end anywhere past the limit
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steerSeconds);
    DriveScene scene;
    // The road is 2000 m wide because the longer turns would leave the usual 40 m.
    scene.road(9000, Quat(1, 0, 0, 0), 2000);
    CarController* cc = scene.car({0, 0.25f, 0});
    scene.simulate(1);
    auto headingNow = [&] {
      const Vec3 f = cc->gameObject().forward();
      return std::atan2(f.x, f.z) * kRadToDeg;
    };
    // Holds about 70 km/h through the turn; the -0.3 floor keeps the braking gentle.
    scene.hook->each = [&] { scene.input->setAxis("Vertical", std::clamp((70 - cc->speed()) * 0.3f, -0.3f, 1.0f)); };
    scene.simulateUntil([&] { return cc->speed() >= 70; }, 20);
    scene.simulate(1);
    const float h0 = headingNow();
    scene.input->setAxis("Horizontal", 1);
    scene.simulate(c.steerSeconds);
    scene.input->setAxis("Horizontal", 0);
    const float released = headingNow();
    scene.simulate(3);
    const float end = headingNow();
    EXPECT_GT(released - h0, 2.0f) << "it turned";
    if (c.backToStart) {
      EXPECT_NEAR(end, h0, 0.3f);
    } else {
      EXPECT_GT(std::abs(end - h0), 30.0f);
      float kept = end - released;
      // Headings jump at 180 degrees: from 178 to -179 gives -357, which becomes the true change
      // of 3.
      if (kept > 180) kept -= 360;
      if (kept < -180) kept += 360;
      EXPECT_NEAR(kept, 0, 4.0f) << "no swing back toward the old heading";
    }
    EXPECT_LT(std::abs(glm::dot(cc->body()->angularVelocity(), Vec3(0, 1, 0))), 0.02f) << "settled";
  }
}

TEST_F(CarTest, ReversesFromStandstillAndSpeedIsNeverNegative) {
  build();
  float lowest = 1e9f;
  bool matchesVelocity = true;
  s.hook->each = [&] {
    lowest = std::min(lowest, car->speed());
    // The speed must match the body's velocity in either direction, so it stays positive in
    // reverse while forwardSpeed() goes negative.
    matchesVelocity = matchesVelocity && std::abs(car->speed() - glm::length(car->body()->velocity()) * 3.6f) < 0.5f;
  };
  s.input->setAxis("Vertical", -1);
  s.simulate(5);
  EXPECT_EQ(car->gear(), -1);
  EXPECT_LT(pos().z, -5);
  EXPECT_LT(car->forwardSpeed(), -2);
  EXPECT_GT(car->speed(), 5);
  // The other pedal brakes first, then drives forward again.
  s.input->setAxis("Vertical", 1);
  s.simulate(1.5);
  s.simulate(5);
  EXPECT_GE(car->gear(), 1);
  EXPECT_GT(car->forwardSpeed(), 2);
  EXPECT_GE(lowest, 0);
  EXPECT_TRUE(matchesVelocity);
}

TEST_F(CarTest, SteeringLockShrinksWithSpeedAndTheWheelsShowTheirPoses) {
  build();
  GameObject* vis = s.engine.createObject("FrontLeftVisual");
  car->frontLeftVisual = vis;
  s.input->setAxis("Horizontal", 1);
  s.simulate(0.5);
  const float parked = car->steerAngle();
  EXPECT_NEAR(parked, car->maxSteerAngle, 0.5f);
  // Centred again so the run up to 150 km/h goes straight.
  s.input->setAxis("Horizontal", 0);
  ASSERT_GT(accelerateTo(150), 0);
  s.input->setAxis("Horizontal", 1);
  s.simulate(0.5);
  EXPECT_GT(car->steerAngle(), 0.3f);
  EXPECT_LT(car->steerAngle(), 3.0f);
  // The drawn wheel sits at the collider's hub, on this frame's pose.
  WheelCollider* w = car->frontLeft.get();
  // The front left wheel's mounting point, as DriveScene::car() places it.
  const Vec3 hub = car->gameObject().transformPoint(Vec3(-0.78f, 0.35f, 1.35f));
  EXPECT_NEAR(vis->position().z, hub.z, 0.05f);
  EXPECT_NEAR(vis->position().x, hub.x, 0.05f);
  EXPECT_LT(vis->position().y, hub.y);
  // The suspension lets the wheel hang below its mount by at most its travel, 0.25 m here.
  EXPECT_GT(vis->position().y, hub.y - w->suspensionDistance - 0.01f);
}

}  // namespace
}  // namespace nm::test
