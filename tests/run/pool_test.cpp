// The endless road's segment pool: the initial layout, the recycling step and its invariants.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/physics/collider.h"
#include "run_rig.h"

using namespace nm;
using nm::test::RunRig;
using nm::test::RunSettings;
using nm::test::TempStore;

namespace {

partScript* part(GameObject* o) { return o ? o->getComponent<partScript>() : nullptr; }
bool closedShown(GameObject* o) { return part(o)->closedObject->activeSelf(); }
float angleBetween(Quat a, Quat b) { return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(a, b))))); }

// A run whose car waits far off the road, so only the test decides when a segment is entered.
struct PoolRig : RunRig {
  explicit PoolRig(Store& store, RunSettings s = {}) : RunRig(store, s) {
    car()->setPosition({500, 0, 0});
    frame();
  }
  GameObject* v(int i) const { return run->visibleParts[i].get(); }
  GameObject* pool(int i) const { return run->randomParts[i].part.get(); }
  int n() const { return static_cast<int>(run->randomParts.size()); }
  // The car's own collider, handed to a segment's trigger callback as if it had driven in.
  Collider& carCollider() const { return *car()->getComponent<BoxCollider>(); }
  void enter(int i) { part(v(i))->onTriggerEnter(carCollider()); }
  std::vector<GameObject*> segments() const {
    std::vector<GameObject*> all;
    engine.visitAll([&](GameObject& o) {
      if (o.getComponent<partScript>() && !o.parent()) all.push_back(&o);
    });
    return all;
  }
  // The place table: every segment in exactly one place, with that place's flags and pose.
  void checkPlaces(int step, Quat spawnRotation, float length) const {
    std::set<GameObject*> seen;
    for (int i = 0; i < 3; ++i) {
      ASSERT_NE(v(i), nullptr);
      EXPECT_TRUE(seen.insert(v(i)).second) << "visible segment " << i << " appears twice";
    }
    for (int i = 0; i < n(); ++i) {
      ASSERT_NE(pool(i), nullptr);
      EXPECT_TRUE(seen.insert(pool(i)).second) << "pool segment " << i << " is also elsewhere";
      EXPECT_EQ(pool(i)->position(), mainSceneScript::kParking);
      EXPECT_FALSE(part(pool(i))->isVisible);
      EXPECT_FALSE(part(pool(i))->isCollide);
      EXPECT_FALSE(closedShown(pool(i)));
    }
    EXPECT_EQ(seen.size(), segments().size()) << "a segment is neither visible nor in the pool";
    // front
    EXPECT_TRUE(part(v(2))->isVisible);
    EXPECT_FALSE(part(v(2))->isCollide);
    EXPECT_FALSE(closedShown(v(2)));
    EXPECT_FLOAT_EQ(v(2)->position().z, v(1)->position().z + length);
    EXPECT_FLOAT_EQ(v(2)->position().x, v(1)->position().x);
    EXPECT_FLOAT_EQ(v(2)->position().y, v(1)->position().y);
    EXPECT_LT(angleBetween(v(2)->rotation(), spawnRotation), 0.01f);
    // middle: the segment just entered
    EXPECT_FALSE(part(v(1))->isVisible);
    EXPECT_TRUE(part(v(1))->isCollide);
    EXPECT_FALSE(closedShown(v(1)));
    // rear: an initial segment the car never entered keeps its flag clear
    EXPECT_FALSE(part(v(0))->isVisible);
    EXPECT_EQ(part(v(0))->isCollide, step >= 2);
    EXPECT_TRUE(closedShown(v(0)));
  }
};

TEST(RoadPool, InitialLayoutAroundTheFirstSpawnPoint) {
  TempStore store;
  RunSettings s;
  s.spawn = {3, 4, 100};
  s.controllerAngles = {0, 45, 0};
  RunRig r(*store, s);
  const auto& vis = r.run->visibleParts;
  ASSERT_EQ(vis.size(), 3u);
  const float zs[3] = {75, 100, 125};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(vis[i]);
    EXPECT_EQ(vis[i]->position(), Vec3(3, 4, zs[i]));
    EXPECT_TRUE(part(vis[i].get())->isVisible);
    EXPECT_FALSE(part(vis[i].get())->isCollide);
    EXPECT_FALSE(closedShown(vis[i].get())) << "no closing object before the first recycling step";
  }
  EXPECT_EQ(vis[1]->name(), "SegmentA") << "the middle segment is always the first template";
  EXPECT_NE(vis[0].get(), vis[1].get());
  EXPECT_NE(vis[1].get(), vis[2].get());
  ASSERT_EQ(r.run->randomParts.size(), 3u);
  const char* names[] = {"SegmentA", "SegmentB", "SegmentC"};
  for (int i = 0; i < 3; ++i) {
    GameObject* p = r.run->randomParts[i].part.get();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->name(), names[i]) << "one parked instance per template, in template order";
    EXPECT_EQ(p->position(), mainSceneScript::kParking);
    EXPECT_LT(angleBetween(p->rotation(), fromEuler({0, 45, 0})), 0.01f) << "parked with the controller's rotation";
    EXPECT_FALSE(closedShown(p));
  }
  // n + 3 segments, and the car half a segment behind the spawn point.
  int segments = 0;
  r.engine.visitAll([&](GameObject& o) { segments += o.getComponent<partScript>() ? 1 : 0; });
  EXPECT_EQ(segments, 6);
  EXPECT_EQ(r.car()->position(), Vec3(5, 2, 87.5f));
}

TEST(RoadPool, OnlyTheCarSetsTheEnteredFlag) {
  TempStore store;
  PoolRig r(*store);
  struct Case {
    const char* tag;
    bool sets;
  } cases[] = {{"Car", true}, {"car", false}, {"Untagged", false}, {"player", false}, {"MainCamera", false}};
  GameObject* probe = r.engine.createObject("Probe");
  probe->setActive(false);
  auto& box = probe->addComponent<BoxCollider>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    probe->setTag(c.tag);
    partScript* p = part(r.v(1));
    p->isCollide = false;
    p->onTriggerEnter(box);
    EXPECT_EQ(p->isCollide, c.sets);
  }
}

// Many recycling steps for each spawn rotation and pool size: the place table holds after every
// step, every new front lies exactly one length along world z from the segment just entered,
// with the spawn point's rotation, and nothing is created or destroyed.
TEST(RoadPool, RecyclingKeepsThePlaceTable) {
  struct Case {
    std::vector<std::string> templates;
    Vec3 spawnAngles;
    float length;
  } cases[] = {
      {{"Road/a", "Road/b", "Road/c"}, {0, 0, 0}, 25},
      {{"Road/a", "Road/b", "Road/c"}, {0, 30, 0}, 25},
      {{"Road/a", "Road/b"}, {10, 200, 5}, 40},
      {{"Road/a"}, {0, 90, 0}, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.templates.size() << " templates, spawn at " << c.spawnAngles.x << ","
                                    << c.spawnAngles.y << "," << c.spawnAngles.z);
    TempStore store;
    RunSettings s;
    s.templates = c.templates;
    s.spawnAngles = c.spawnAngles;
    s.spawn = {7, 3, -40};
    s.partLength = c.length;
    PoolRig r(*store, s);
    const Quat q = r.spawn->rotation();
    const size_t total = r.segments().size();
    EXPECT_EQ(total, c.templates.size() + 3);
    for (int step = 1; step <= 12; ++step) {
      SCOPED_TRACE(step);
      const float enteredZ = r.v(2)->position().z;
      r.enter(2);
      r.frame();
      ASSERT_NO_FATAL_FAILURE(r.checkPlaces(step, q, c.length));
      EXPECT_FLOAT_EQ(r.v(1)->position().z, enteredZ) << "the entered segment became the middle one";
      EXPECT_FLOAT_EQ(r.v(2)->position().z, -40 + c.length * static_cast<float>(step + 1));
      EXPECT_EQ(r.v(2)->position().x, 7);
      EXPECT_EQ(r.v(2)->position().y, 3);
      EXPECT_EQ(r.run->randomParts.size(), c.templates.size());
      EXPECT_EQ(r.segments().size(), total);
    }
  }
}

TEST(RoadPool, OneRecyclingStepPerFrameAndOnlyForTheFrontSegment) {
  TempStore store;
  PoolRig r(*store);
  GameObject* before[3] = {r.v(0), r.v(1), r.v(2)};
  // Entering the middle or the rear segment again (reversing) changes nothing.
  r.enter(0);
  r.enter(1);
  r.frames(3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(r.v(i), before[i]);
  EXPECT_EQ(r.run->parkedLast(), nullptr);

  // Two entries into the front segment before the frame: one step.
  r.enter(2);
  r.enter(2);
  r.frame();
  EXPECT_EQ(r.v(0), before[1]);
  EXPECT_EQ(r.v(1), before[2]);
  EXPECT_EQ(r.run->parkedLast(), before[0]);
  GameObject* front = r.v(2);
  EXPECT_FALSE(part(front)->isCollide) << "the new front arrives not entered";
  r.frames(3);
  EXPECT_EQ(r.v(2), front) << "a further step waits for the car to enter the new front";
  EXPECT_EQ(r.v(1), before[2]);
}

TEST(RoadPool, SingleTemplateSwapsTheRearSegmentWithThePooledOne) {
  TempStore store;
  RunSettings s;
  s.templates = {"Road/a"};
  PoolRig r(*store, s);
  GameObject* pooled = r.pool(0);
  for (int step = 1; step <= 6; ++step) {
    SCOPED_TRACE(step);
    GameObject* rear = r.v(0);
    r.enter(2);
    r.frame();
    EXPECT_EQ(r.v(2), pooled) << "the segment placed ahead is the one that waited in the pool";
    EXPECT_EQ(r.pool(0), rear) << "the rear segment takes its slot";
    EXPECT_EQ(r.run->parkedLast(), rear);
    EXPECT_EQ(r.run->randomParts.size(), 1u);
    pooled = rear;
  }
}

// A car driven along the road through real physics: the segment triggers start the steps, the
// road always reaches at least one segment ahead of the car and never leaves a gap under it.
TEST(RoadPool, DrivingThroughTheTriggersKeepsTheRoadAhead) {
  TempStore store;
  RunRig r(*store);
  r.frame();
  const float start = r.car()->position().z;
  int steps = 0;
  GameObject* lastParked = nullptr;
  for (int f = 0; f < 400; ++f) {
    Vec3 p = r.car()->position();
    p.z += 1.0f;  // 50 m/s
    r.car()->setPosition(p);
    r.frame();
    if (r.run->parkedLast() != lastParked) {
      lastParked = r.run->parkedLast();
      ++steps;
    }
    const float z = r.car()->position().z;
    const float rearEnd = r.run->visibleParts[0]->position().z - 12.5f;
    const float frontEnd = r.run->visibleParts[2]->position().z + 12.5f;
    ASSERT_LT(rearEnd, z - 2.1f) << "frame " << f << ": the road starts behind the car";
    ASSERT_GE(frontEnd - (z + 2.1f), 25.0f - 1.0f - 1e-3f) << "frame " << f << ": a whole segment ahead";
    for (int i = 0; i < 2; ++i)
      ASSERT_FLOAT_EQ(r.run->visibleParts[i + 1]->position().z, r.run->visibleParts[i]->position().z + 25)
          << "frame " << f << ": no gap between visible segments";
  }
  // The car's front has passed 12.5 + 25 k for k = 0 .. 15 after 400 m.
  const float front = r.car()->position().z + 2.1f;
  EXPECT_NEAR(r.car()->position().z - start, 400, 1e-2);
  EXPECT_EQ(steps, static_cast<int>((front - 12.5f) / 25.0f) + 1);
}

}  // namespace

namespace {

// Track content that breaks the pool's requirements is named in the log; the run goes on
// without recycling instead of failing.
TEST(RoadPool, BadSegmentContentIsLoggedAndTheRunGoesOn) {
  struct Case {
    std::vector<std::string> templates;
    const char* message;
  } cases[] = {
      {{"Road/a", "Road/nopart"}, "the segment template \"Road/nopart\" has no partScript"},
      {{}, "randomParts lists no segment template; no road is laid out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    clearLog();
    TempStore store;
    RunSettings s;
    s.templates = c.templates;
    RunRig r(*store, s);
    EXPECT_TRUE(std::any_of(logLines().begin(), logLines().end(),
                            [&](const std::string& l) { return l.find(c.message) != std::string::npos; }));
    GameObject* front = r.run->visibleParts[2].get();
    if (partScript* p = part(front)) p->isCollide = true;
    r.frames(3);
    EXPECT_EQ(r.run->visibleParts[2].get(), front) << "no recycling on a broken pool";
    EXPECT_EQ(r.distance->text, "Distance: 0");
  }
}

}  // namespace
