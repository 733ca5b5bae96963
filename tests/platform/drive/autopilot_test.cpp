#include <gtest/gtest.h>

#include <vector>

#include "drive_scene.h"
#include "platform/drive/autopilot.h"

namespace nm::test {
namespace {

// Traffic moved by setting its pose each step, as kinematic traffic is.
struct Mover : Component {
  float speed = 0;  // m/s along +z
  void fixedUpdate() override {
    GameObject& o = gameObject();
    o.setPosition(o.position() + Vec3(0, 0, speed * engine().clock().fixedDeltaTime()));
  }
};

// Counts the player's collisions.
struct Bumps : Component {
  int count = 0;
  void onCollisionEnter(const Collision&) override { ++count; }
};

struct AutopilotTest : ::testing::Test {
  DriveScene s;
  CarController* car = nullptr;
  Autopilot* pilot = nullptr;
  Bumps* bumps = nullptr;

  // A three-lane road (x = -3.5, 0, 3.5), the car in the middle lane, driving itself.
  void build(float startKPH) {
    s.road();
    car = s.car({0.3f, 0.25f, 0});
    pilot = &car->gameObject().addComponent<Autopilot>();
    pilot->laneCenters = {-3.5f, 0.0f, 3.5f};
    bumps = &car->gameObject().addComponent<Bumps>();
    s.simulate(0.5);
    car->body()->setVelocity({0, 0, startKPH / 3.6f});
  }
  GameObject* traffic(float x, float z, float kph) {
    GameObject* o = s.engine.createObject("Traffic");
    o->setPosition({x, 0.9f, z});
    o->addComponent<BoxCollider>().size = {1.8f, 1.4f, 4.4f};
    o->addComponent<Rigidbody>().isKinematic = true;
    o->addComponent<Mover>().speed = kph / 3.6f;
    return o;
  }
  Vec3 pos() const { return car->gameObject().position(); }
};

TEST_F(AutopilotTest, KeepsItsLaneAtTheTargetSpeed) {
  build(0);
  s.simulate(20);
  EXPECT_NEAR(car->speed(), 120, 4);
  EXPECT_EQ(pilot->lane(), 1);
  float worst = 0;
  s.hook->each = [&] { worst = std::max(worst, std::abs(pos().x)); };
  s.simulate(10);
  EXPECT_LT(worst, 0.25f);
  EXPECT_NEAR(car->speed(), 120, 4);
  EXPECT_EQ(bumps->count, 0);
  // Switched off, the player has the car again.
  pilot->setEnabled(false);
  EXPECT_EQ(car->inputSource(), nullptr);
}

TEST_F(AutopilotTest, PassesSlowerTrafficAheadOnAClearLane) {
  build(120);
  GameObject* slow = traffic(0, 90, 60);
  std::vector<int> lanes;
  s.hook->each = [&] {
    if (lanes.empty() || lanes.back() != pilot->lane()) lanes.push_back(pilot->lane());
  };
  s.simulate(14);
  EXPECT_GT(pos().z, slow->position().z + 20);  // past it
  EXPECT_EQ(bumps->count, 0);
  ASSERT_GE(lanes.size(), 2u);
  EXPECT_EQ(lanes[1], 0);  // left first
  EXPECT_NEAR(pos().x, -3.5f, 0.4f);
  EXPECT_GT(car->speed(), 100);
}

TEST_F(AutopilotTest, BrakesAndFollowsWhenBoxedIn) {
  build(120);
  GameObject* ahead = traffic(0, 70, 60);
  traffic(-3.5f, 66, 60);
  traffic(3.5f, 68, 60);
  float closest = 1e9f;
  s.hook->each = [&] { closest = std::min(closest, ahead->position().z - pos().z); };
  s.simulate(12);
  EXPECT_EQ(pilot->lane(), 1);
  EXPECT_TRUE(pilot->blocked());
  EXPECT_NEAR(car->speed(), 60, 6);
  EXPECT_NEAR(pilot->speedAheadKPH(), 60, 6);
  EXPECT_GT(closest, 4.4f + 5);  // never closer than a few metres bumper to bumper
  EXPECT_EQ(bumps->count, 0);
}

// On a two-way road the lanes left of the centre carry oncoming traffic: a car closing on us
// in our lane is dodged at once, toward our own side, and once clear the car goes back there.
TEST_F(AutopilotTest, DodgesOncomingTrafficToItsOwnSideAndStaysThere) {
  build(100);
  pilot->oncomingOnTheLeft = true;
  GameObject* oncoming = traffic(0, 160, -36);
  std::vector<int> lanes;
  s.hook->each = [&] {
    if (lanes.empty() || lanes.back() != pilot->lane()) lanes.push_back(pilot->lane());
  };
  s.simulate(6);
  EXPECT_LT(oncoming->position().z, pos().z);  // met and passed
  EXPECT_EQ(bumps->count, 0);
  ASSERT_GE(lanes.size(), 2u);
  EXPECT_EQ(lanes[1], 2);  // to the right, not into the oncoming half
  EXPECT_EQ(lanes.back(), 2);
  EXPECT_GT(car->speed(), 80);  // dodged, not braked for
}

TEST_F(AutopilotTest, LeavesTheOncomingHalfWhenTheWayBackIsClear) {
  build(100);
  pilot->oncomingOnTheLeft = true;
  car->gameObject().setPosition({-3.5f, 0.25f, 0});
  pilot->start();  // takes the nearest lane: the left one
  ASSERT_EQ(pilot->lane(), 0);
  s.simulate(4);
  EXPECT_EQ(pilot->lane(), 1);
  EXPECT_NEAR(pos().x, 0, 0.5f);
}

}  // namespace
}  // namespace nm::test
