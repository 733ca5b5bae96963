// The kinematic traffic driver: heading interpolation, righting, the fixed step forward, its
// volume dragged along, and a uniform choice among a waypoint's successors.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/engine.h"
#include "platform/physics/shapes.h"
#include "traffic/car_bot_wo_phys.h"
#include "traffic_scene.h"

namespace nm::test {
namespace {

// Tests the kinematic driver by stepping a physics scene and reading back the car's pose. The rig
// makes a car with the driver and a separate volume; a test then gives it a waypoint, or none, and
// steps. Heading tests use a very distant waypoint, so that only the turning shows. The last test
// also calls the trigger handler directly before driving through a real volume.
struct KinRig {
  TrafficScene s;
  GameObject* car = nullptr;
  carBotScriptWOPhys* bot = nullptr;
  GameObject* volume = nullptr;

  KinRig() {
    car = s.object("Car", {0, 0.6f, 0});
    bot = &car->addComponent<carBotScriptWOPhys>();
    // Starts well away from the car, so the volume can only match the car's position if the driver
    // moved it.
    volume = s.object("Volume", {50, 0, 50});
    bot->visibleTrigger = volume;
  }
  // A waypoint far away on a bearing (degrees), so the bearing hardly changes as the car moves.
  void aimFar(float bearing, float height = 0) {
    const float b = bearing * kDegToRad;
    // Bearing 0 is +z and 90 is +x, matching the car's yaw.
    bot->currentWaypointObject = s.object("Far", {1e5f * std::sin(b), height, 1e5f * std::cos(b)});
  }
};

float headingOffBy(float heading, float bearing) {
  // Adding 720 keeps the fmod argument positive for headings up to a full turn; the result lies in
  // (-180, 180]. Heading 350 and bearing 10 give 380, so 20.
  float d = std::fmod(bearing - heading + 720.0f, 360.0f);
  return d > 180 ? d - 360 : d;
}

TEST(KinematicBot, HeadingFollowsTheWaypointATenthPerStep) {
  KinRig r;
  r.aimFar(100);
  r.s.step();
  EXPECT_NEAR(headingOffBy(r.car->eulerAngles().y, 100), 90, 0.01f);
  r.s.step();
  EXPECT_NEAR(headingOffBy(r.car->eulerAngles().y, 100), 81, 0.01f);
}

TEST(KinematicBot, AWaypointStraightBehindTurnsThroughThePositiveSide) {
  KinRig r;
  r.aimFar(180);
  r.s.step();
  EXPECT_NEAR(r.car->eulerAngles().y, 18, 0.01f);
}

TEST(KinematicBot, AWaypointHigherUpDoesNotPitchTheCar) {
  KinRig r;
  // Half as high as it is far: following the height would pitch the car by about 27 degrees.
  r.aimFar(0, 5e4f);
  r.s.step(3);
  const Vec3 e = r.car->eulerAngles();
  EXPECT_NEAR(e.x, 0, 1e-3f);
  EXPECT_NEAR(e.z, 0, 1e-3f);
}

TEST(KinematicBot, ATippedCarIsSetUpright) {
  // Both senses of roll and of pitch; 270.5 is a roll of -89.5.
  const Vec3 tips[] = {{0, 0, 90}, {0, 0, 270.5f}, {85, 0, 0}, {275, 0, 0}};
  for (const Vec3& tip : tips) {
    SCOPED_TRACE(testing::Message() << tip.x << "," << tip.z);
    KinRig r;
    r.car->setEulerAngles(tip);
    r.aimFar(100);
    r.s.step();
    const Vec3 e = r.car->eulerAngles();
    // Maps angles just under 360 to just under 0, so 359.9995 counts as -0.0005.
    EXPECT_NEAR(std::fmod(e.x + 180, 360) - 180, 0, 1e-3f);
    EXPECT_NEAR(std::fmod(e.z + 180, 360) - 180, 0, 1e-3f);
    // A tenth of the turn it would otherwise make.
    EXPECT_GT(e.y, 0.2f);
    EXPECT_LT(e.y, 2.0f);
  }
  // 80 degrees is not tipped yet.
  KinRig r;
  r.car->setEulerAngles({0, 0, 80});
  r.aimFar(0);
  r.s.step();
  EXPECT_NEAR(r.car->eulerAngles().z, 80, 1e-2f);
}

TEST(KinematicBot, MovesAFixedStepAndDragsItsVolume) {
  KinRig r;
  auto& w = r.s.object("W", {0, 0, 30})->addComponent<wayPointScript>();
  w.speed = 500;  // never read
  r.bot->currentWaypointObject = &w.gameObject();
  r.s.step(50);
  // 50 steps of 0.2 m.
  EXPECT_NEAR(r.car->position().z, 10, 1e-3f);
  EXPECT_EQ(r.volume->position(), r.car->position());

  KinRig none;  // no waypoint: straight on
  none.car->setEulerAngles({0, 90, 0});
  none.s.step(10);
  EXPECT_NEAR(none.car->position().x, 2, 1e-3f);
  EXPECT_NEAR(none.car->position().z, 0, 1e-3f);
  EXPECT_EQ(none.volume->position(), none.car->position());
}

TEST(KinematicBot, PicksASuccessorUniformlyOrDrivesStraightAfterTheLast) {
  TrafficScene s;
  GameObject* car = s.object("Car", {0, 0.6f, -20});
  auto* bot = &car->addComponent<carBotScriptWOPhys>();
  bot->visibleTrigger = s.object("Volume", {0, 0, 0});
  wayPointScript* w = s.waypoint("W", {0, 0, 0}, nullptr);
  GameObject* next[3] = {s.object("A", {-5, 0, 40}), s.object("B", {0, 0, 40}), s.object("C", {5, 0, 40})};
  w->nextTargets = {next[0], next[1], next[2]};
  auto* volume = w->gameObject().getComponent<BoxCollider>();
  int counts[3] = {};
  const int n = 3000;
  for (int i = 0; i < n; ++i) {
    bot->onTriggerEnter(*volume);
    for (int k = 0; k < 3; ++k) counts[k] += bot->currentWaypointObject.get() == next[k];
  }
  // With 3000 draws the standard deviation of a share is about 0.009, so 0.03 leaves room for
  // chance.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(counts[k] / double(n), 1.0 / 3, 0.03) << k;

  // Through the real volume, then a waypoint without successors.
  bot->currentWaypointObject = nullptr;
  car->addComponent<BoxCollider>().size = {1.8f, 1, 4};
  auto& rb = car->addComponent<Rigidbody>();
  rb.isKinematic = true;
  s.step(100);  // 20 m: through W
  EXPECT_TRUE(bot->currentWaypointObject);
  w->nextTargets.clear();
  bot->currentWaypointObject = nullptr;
  // The car's front is at z = -3, short of the volume's near face at -1, so the drive enters it
  // afresh.
  car->setPosition({0, 0.6f, -5});
  car->setEulerAngles({0, 0, 0});
  s.step(50);
  EXPECT_FALSE(bot->currentWaypointObject);
}

}  // namespace
}  // namespace nm::test
