// Waypoints spawn a car on one draw in three and put it back, once per visible period of their
// segment, whatever state the car is in.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/rigidbody.h"
#include "traffic_scene.h"

namespace nm::test {
namespace {

// The draw the waypoint's start step will make with this seed.
int firstDraw(uint64_t seed) {
  Random r;
  r.setSeed(seed);
  return r.range(0, 3);
}

TEST(WayPoint, SpawnsOnlyOnADrawOfOne) {
  bool sawSpawn = false, sawNone = false;
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    TrafficScene s;
    s.engine.random().setSeed(seed);
    const bool expect = firstDraw(seed) == 1;
    partScript* seg = s.segment("Segment", {0, 0, 0});
    seg->traffic = {loadPrefab("Traffic/hatchback")};
    const Quat turned = fromEuler({0, 180, 0});
    wayPointScript* w = s.waypoint("W", {1.75f, 0.6f, 20}, seg, turned);
    s.step();
    GameObject* car = w->waypointVhicle.get();
    EXPECT_EQ(car != nullptr, expect);
    if (car) {
      // A top-level object at the waypoint's pose.
      EXPECT_EQ(car->parent(), nullptr);
      EXPECT_LT(glm::length(car->position() - Vec3(1.75f, 0.6f, 20)), 0.25f);  // one step of driving
      sawSpawn = true;
    } else {
      sawNone = true;
    }
  }
  EXPECT_TRUE(sawSpawn && sawNone);
}

TEST(WayPoint, WithoutRespawnNeverSpawnsNorMoves) {
  TrafficScene s;
  partScript* seg = s.segment("Segment", {0, 0, 0});
  seg->traffic = {loadPrefab("Traffic/hatchback")};
  seg->isVisible = true;
  GameObject* mine = s.object("Mine", {40, 0, 0});
  for (int i = 0; i < 12; ++i) {
    wayPointScript* w = s.waypoint("W" + std::to_string(i), {0, 0.6f, 10.0f * i}, seg);
    w->isRespawn = false;
    if (i == 0) w->waypointVhicle = mine;
  }
  s.step(3);
  for (size_t i = 0; i < s.engine.rootCount(); ++i) EXPECT_NE(s.engine.rootObject(i)->name(), "Hatchback");
  EXPECT_EQ(mine->position(), Vec3(40, 0, 0));
}

TEST(WayPoint, AnEmptyTrafficListSpawnsNothingAndSaysSoOnce) {
  TrafficScene s;
  clearLog();
  partScript* seg = s.segment("Segment", {0, 0, 0});
  int drawsOfOne = 0;
  {
    Random r;
    r.setSeed(7);
    for (int i = 0; i < 12; ++i) drawsOfOne += r.range(0, 3) == 1;
  }
  ASSERT_GE(drawsOfOne, 2);
  s.engine.random().setSeed(7);
  std::vector<wayPointScript*> ws;
  for (int i = 0; i < 12; ++i) ws.push_back(s.waypoint("W" + std::to_string(i), {0, 0.6f, 10.0f * i}, seg));
  s.step(2);
  for (auto* w : ws) EXPECT_FALSE(w->waypointVhicle);
  const auto& lines = logLines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("traffic list is empty") != std::string::npos; }),
            1);
}

// A car of the scene editor's, so the test decides where it stands.
struct Placed {
  TrafficScene s;
  partScript* seg = nullptr;
  wayPointScript* w = nullptr;
  GameObject* car = nullptr;
  explicit Placed(bool visible) {
    seg = s.segment("Segment", {0, 0, 0});
    w = s.waypoint("W", {1.75f, 0.6f, 20}, seg, fromEuler({0, 90, 0}));
    w->isRespawn = true;
    car = s.object("Car", {30, 0.6f, -50});
    car->addComponent<Rigidbody>().isKinematic = true;
    w->waypointVhicle = car;
    seg->isVisible = visible;
    s.engine.random().setSeed(1);  // firstDraw(1) != 1: no spawn of its own
  }
  bool atWaypoint() const {
    return glm::length(car->position() - w->gameObject().position()) < 1e-4f &&
           std::abs(glm::dot(car->rotation(), w->gameObject().rotation())) > 0.9999f;
  }
};

TEST(WayPoint, PutsItsCarBackOncePerVisiblePeriod) {
  ASSERT_NE(firstDraw(1), 1);
  Placed p(true);
  p.s.step();
  EXPECT_TRUE(p.atWaypoint());  // the first step of a segment visible from the start
  EXPECT_TRUE(p.w->isBecomeVisible());
  p.car->setPosition({0, 0.6f, 80});
  p.s.step(20);
  EXPECT_EQ(p.car->position(), Vec3(0, 0.6f, 80));  // drives on freely while visible

  p.seg->isVisible = false;  // parked
  p.s.step();
  EXPECT_FALSE(p.w->isBecomeVisible());
  EXPECT_EQ(p.car->position(), Vec3(0, 0.6f, 80));
  // Placed ahead again while the car sleeps: back on its waypoint, still asleep.
  p.car->setActive(false);
  p.seg->isVisible = true;
  p.s.step();
  EXPECT_TRUE(p.atWaypoint());
  EXPECT_FALSE(p.car->activeSelf());
  EXPECT_TRUE(p.car->getComponent<Rigidbody>()->isKinematic);
}

TEST(WayPoint, WithoutACarItOnlyFollowsTheEdge) {
  TrafficScene s;
  s.engine.random().setSeed(1);
  partScript* seg = s.segment("Segment", {0, 0, 0});
  seg->isVisible = true;
  wayPointScript* w = s.waypoint("W", {0, 0.6f, 0}, seg);
  s.step();
  EXPECT_TRUE(w->isBecomeVisible());
  EXPECT_FALSE(w->waypointVhicle);
}

}  // namespace
}  // namespace nm::test
