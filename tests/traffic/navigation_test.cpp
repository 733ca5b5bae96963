// The physics traffic driver's navigation: aiming, chain and branch mode, slowing for speed
// limits, the obstacle ray and the stuck state machine. The car has no wheels or body here, so
// the speeds that navigation reads (the previous step's) are set by hand before each step.
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/engine.h"
#include "platform/physics/shapes.h"
#include "traffic/car_bot_script.h"
#include "traffic_scene.h"

namespace nm::test {
namespace {

// Runs just before the driver in every physics step (it is made first): sets the speeds the
// driver will read and records the clock.
struct Before : Component {
  std::function<void(float now)> fn;
  void fixedUpdate() override {
    if (fn) fn(static_cast<float>(engine().clock().time()));
  }
};

struct NavRig {
  TrafficScene s;
  Before* before = nullptr;
  GameObject* car = nullptr;
  carBotScript* bot = nullptr;
  float sqrvelz = 0, kph = 0;

  explicit NavRig(bool branch = false) {
    before = &s.engine.createObject("Before")->addComponent<Before>();
    before->fn = [this](float) {
      bot->sqrvelz = sqrvelz;
      bot->carSpeedKPH = kph;
    };
    car = s.object("Bot", {0, 0.6f, 0});
    bot = &car->addComponent<carBotScript>();
    bot->randomTargets = branch;
  }
  GameObject* point(const std::string& name, Vec3 at, float speedLimit = -1) {
    GameObject* o = s.object(name, at);
    if (speedLimit >= 0) o->addComponent<wayPointScript>().speed = speedLimit;
    return o;
  }
};

TEST(CarBotAim, SteersTowardTheTargetAtTheCarsHeight) {
  struct Case {
    Vec3 target;
    float steer, torque;
  };
  const Case cases[] = {
      {{0, 5, 20}, 0, 0.5f},               // straight ahead, well above: height ignored
      {{10, 0.6f, 10}, 0.70711f, 0.5f},    // 45 degrees right
      {{-10, 0.6f, 10}, -0.70711f, 0.5f},  // left
      {{10, 0.6f, 0}, 1, 0},               // abeam: coasting for the step
      {{0, 0.6f, -10}, 0, 0.5f},           // behind
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.target.x << "," << c.target.z);
    NavRig r;
    r.bot->target = {r.point("T", c.target)};
    r.s.step();
    EXPECT_NEAR(r.bot->inputSteer, c.steer, 1e-4f);
    EXPECT_FLOAT_EQ(r.bot->inputTorque, c.torque);
    EXPECT_NEAR(r.bot->RelativeWaypointPosition.y, 0, 1e-4f);
  }
}

TEST(CarBotChain, ArrivalMovesOnAndTheLoopCloses) {
  NavRig r;
  GameObject* a = r.point("A", {0, 0, 4}, 1000);
  r.bot->target = {a};
  r.sqrvelz = 4;
  r.s.step(3);  // a chain of one: every arrival goes back to 0
  EXPECT_EQ(r.bot->currentWaypoint, 0);

  NavRig two;
  GameObject* near = two.point("Near", {0, 0, 4}, 1000);
  GameObject* far = two.point("Far", {0, 0, 40}, 10);
  two.bot->target = {near, far};
  two.sqrvelz = 25;  // 5 m/s: above the next waypoint's limit of 10 (m/s)^2
  two.s.step();
  // Already the next waypoint's limit, with the distance to the one just reached.
  EXPECT_EQ(two.bot->currentWaypoint, 1);
  EXPECT_NEAR(two.bot->inputTorque, -1.0f / 4, 1e-4f);
}

TEST(CarBotChain, EmptyLoopLeavesTheInputsAlone) {
  NavRig r;
  r.bot->inputSteer = 0.25f;
  r.bot->inputTorque = 0.75f;
  r.s.step(2);
  EXPECT_EQ(r.bot->inputSteer, 0.25f);
  EXPECT_EQ(r.bot->inputTorque, 0.75f);
}

// One speed limit, two meanings: (m/s)^2 of forward speed in chain mode, km/h in branch mode;
// the brake input grows as the car closes in.
TEST(CarBotSlowing, SpeedLimitsInBothModes) {
  struct Case {
    const char* what;
    bool branch;
    float distance, sqrvelz, kph;
    float torque;
  };
  const Case cases[] = {
      {"chain, 9 m/s under a limit of 100", false, 10, 81, 0, 0.5f},
      {"chain, 11 m/s over it", false, 10, 121, 0, -0.1f},
      {"chain, at 2 m: arrived, the next waypoint's limit", false, 2, 121, 0, 0.5f},
      {"branch, at 2 m", true, 2, 0, 101, -0.5f},
      {"chain, beyond 15 m", false, 16, 121, 0, 0.5f},
      {"branch, 99 km/h under a limit of 100", true, 10, 0, 99, 0.5f},
      {"branch, 101 km/h over it", true, 10, 0, 101, -0.1f},
      {"branch, at 0.5 m: beyond full braking", true, 0.5f, 0, 101, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NavRig r(c.branch);
    // Above the obstacle ray, so that only the limit speaks.
    GameObject* w = r.point("W", {0, 0.6f, c.distance}, 100);
    if (c.branch)
      r.bot->currentWaypointObject = w;
    else
      r.bot->target = {r.point("Far", {0, 0.6f, 500}, 1000), w};
    r.bot->currentWaypoint = 1;
    r.sqrvelz = c.sqrvelz;
    r.kph = c.kph;
    r.s.step();
    EXPECT_NEAR(r.bot->inputTorque, c.torque, 1e-4f);
  }
}

TEST(CarBotBranch, ATargetWithoutWaypointHasNoSpeedLimit) {
  NavRig r(true);
  // The creation step's empty target at the origin, 3 m behind.
  r.car->setPosition({0, 0.6f, 3});
  r.kph = 200;
  r.sqrvelz = 100;
  r.s.step();
  ASSERT_TRUE(r.bot->currentWaypointObject);
  EXPECT_EQ(r.bot->inputTorque, 0.5f);
}

TEST(CarBotBranch, ObstacleRaySeesOnlyTheNearestHit) {
  struct Thing {
    const char* tag;
    float z;
    bool trigger;
  };
  struct Case {
    const char* what;
    std::vector<Thing> things;
    bool brakes;
  };
  const std::vector<Case> cases = {
      {"a box 4 m ahead", {{"Untagged", 4, false}}, true},
      {"a box 6 m ahead", {{"Untagged", 6, false}}, false},
      {"a near-miss volume 3 m ahead", {{"closeTrigger", 3, true}}, true},
      {"a waypoint volume in front of a box", {{"checkpoint", 2, true}, {"Untagged", 4, false}}, false},
      {"a car's visibility volume in front of a box", {{"visibleTrigger", 2, true}, {"Untagged", 4, false}}, false},
      {"a box behind a near-miss volume", {{"closeTrigger", 2, true}, {"Untagged", 4, false}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NavRig r(true);
    r.bot->currentWaypointObject = r.point("Ahead", {0, 0.6f, 100});
    for (const Thing& t : c.things) {
      // Box faces at t.z from the car's origin.
      GameObject* o = t.trigger ? r.s.trigger(t.tag, {0, 0.6f, t.z + 0.5f}, {2, 2, 1})
                                : r.s.staticBox(t.tag, {0, 0.6f, t.z + 0.5f}, {2, 2, 1});
      o->setTag(t.tag);
    }
    r.sqrvelz = 100;
    r.s.step();
    EXPECT_EQ(r.bot->inputTorque, c.brakes ? -1.0f : 0.5f);
  }
}

TEST(CarBotBranch, CheckpointsHandOnTheFirstSuccessorThenNone) {
  TrafficScene s;
  GameObject* car = s.object("Bot", {0, 0.6f, 0});
  car->addComponent<BoxCollider>().size = {1.8f, 1, 4};
  auto& rb = car->addComponent<Rigidbody>();
  rb.isKinematic = true;
  auto* bot = &car->addComponent<carBotScript>();
  bot->randomTargets = true;
  wayPointScript* w = s.waypoint("W", {0, 0, 10}, nullptr);
  GameObject* first = s.object("First", {0, 0, 50});
  GameObject* second = s.object("Second", {5, 0, 50});
  w->nextTargets = {first, second};
  wayPointScript* end = s.waypoint("End", {0, 0, 30}, nullptr);
  car->setPosition({0, 0.6f, 10});
  s.step(2);
  EXPECT_EQ(bot->currentWaypointObject.get(), first);
  car->setPosition({0, 0.6f, 30});
  s.step(2);
  EXPECT_FALSE(bot->currentWaypointObject) << bot->currentWaypointObject->name();
  (void)end;
  // Straight on at half throttle: no obstacle braking, no stuck handling.
  s.staticBox("Wall", {0, 0.6f, 33.5f}, {4, 2, 1});
  bot->isStop = false;
  s.step(150);
  EXPECT_EQ(bot->inputSteer, 0);
  EXPECT_EQ(bot->inputTorque, 0.5f);
  EXPECT_FALSE(bot->isStop);
  EXPECT_FALSE(bot->isRear);
}

TEST(CarBotStuck, StopsThenReversesThenDrivesAgain) {
  NavRig r;
  r.bot->target = {r.point("Ahead", {10, 0.6f, 10}, 1000)};
  r.sqrvelz = 0;
  r.s.step();
  EXPECT_TRUE(r.bot->isStop);
  EXPECT_FALSE(r.bot->isRear);

  // Standing for exactly stopCount: not yet.
  r.before->fn = [&](float now) {
    r.bot->sqrvelz = 0;
    r.bot->stopTime = now - r.bot->stopCount;
  };
  r.s.step();
  EXPECT_FALSE(r.bot->isRear);
  // A moment longer: reversing, steering mirrored.
  r.before->fn = [&](float now) {
    r.bot->sqrvelz = 0;
    r.bot->stopTime = now - r.bot->stopCount - 0.01f;
  };
  r.s.step();
  ASSERT_TRUE(r.bot->isRear);
  EXPECT_EQ(r.bot->inputTorque, -1);
  EXPECT_NEAR(r.bot->inputSteer, -0.70711f, 1e-4f);
  const float rearAt = r.bot->reverseStartTime();

  // The reversing inputs hold; the target is not looked at again meanwhile.
  r.before->fn = [&](float) { r.bot->sqrvelz = 4; };
  r.bot->target[0]->setPosition({-10, 0.6f, 10});
  r.s.step(10);
  EXPECT_TRUE(r.bot->isRear);
  EXPECT_EQ(r.bot->inputTorque, -1);
  EXPECT_NEAR(r.bot->RelativeWaypointPosition.x, 10, 1e-3f);
  EXPECT_FALSE(r.bot->isStop);  // moving backwards at 2 m/s counts as moving

  // Up to rearCount still reversing; then back to driving.
  float now = 0;
  r.before->fn = [&](float t) {
    now = t;
    r.bot->sqrvelz = 4;
  };
  while (now + 0.02f < rearAt + r.bot->rearCount - 0.001f) r.s.step();
  EXPECT_TRUE(r.bot->isRear);
  r.s.step(3);
  EXPECT_FALSE(r.bot->isRear);
  EXPECT_FALSE(r.bot->isStop);
  EXPECT_NEAR(r.bot->inputSteer, -0.70711f, 1e-4f);  // aiming again, at the moved target
}

TEST(CarBotStuck, MovingAtOneMetrePerSecondIsNotStopped) {
  const float cases[][2] = {{0.99f, 1}, {1, 0}, {4, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    NavRig r;
    r.bot->target = {r.point("Ahead", {0, 0.6f, 100})};
    r.sqrvelz = c[0];
    r.s.step();
    EXPECT_EQ(r.bot->isStop, c[1] != 0);
  }
}

// A chain-mode car that starts reversing within 5 m of its waypoint moves on in every step of
// the reversal, on the stored vector.
TEST(CarBotStuck, ChainModeAdvancesOnEveryStepOfAReversalNearAWaypoint) {
  NavRig r;
  r.bot->target = {r.point("A", {0, 0.6f, 4}, 1000), r.point("B", {0, 0.6f, 40}, 1000),
                   r.point("C", {0, 0.6f, 80}, 1000)};
  r.bot->isRear = true;
  r.bot->RelativeWaypointPosition = {0, 0, 4};
  r.s.step();
  EXPECT_EQ(r.bot->currentWaypoint, 1);
  r.s.step();
  EXPECT_EQ(r.bot->currentWaypoint, 2);
  r.s.step();
  EXPECT_EQ(r.bot->currentWaypoint, 0);
}

}  // namespace
}  // namespace nm::test
