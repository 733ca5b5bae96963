// The road segment templates as shipped carry traffic: waypoints in every lane chained in
// driving order within the segment, their "checkpoint" volumes, and a traffic list to spawn from.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "platform/core/engine.h"
#include "traffic_scene.h"

namespace nm::test {
namespace {

TEST(SegmentTraffic, EveryLaneHasAChainOfWaypointsAndTheSegmentATrafficList) {
  useGameContent();
  int templates = 0;
  for (const auto& f : std::filesystem::directory_iterator(std::string(NEARMISS_CONTENT_DIR) + "/Road")) {
    if (f.path().extension() != ".prefab") continue;
    const std::string path = "Road/" + f.path().stem().string();
    SCOPED_TRACE(path);
    ++templates;
    TrafficScene s;
    s.engine.random().setSeed(5);
    GameObject* seg = s.instantiate(path, {0, 2.25f, 0});
    ASSERT_NE(seg, nullptr);
    auto* part = seg->getComponent<partScript>();
    ASSERT_NE(part, nullptr);
    EXPECT_FALSE(part->traffic.empty());
    for (const auto& t : part->traffic) EXPECT_TRUE(t) << t.path;
    GameObject* group = seg->findChild("Waypoints");
    ASSERT_NE(group, nullptr);
    ASSERT_GT(group->childCount(), 0u);
    std::set<const GameObject*> reached;
    int ends = 0;
    for (size_t i = 0; i < group->childCount(); ++i) {
      GameObject* w = group->child(i);
      auto* wp = w->getComponent<wayPointScript>();
      ASSERT_NE(wp, nullptr) << w->name();
      EXPECT_EQ(w->tag(), "checkpoint");
      EXPECT_EQ(wp->parentTrack.get(), seg);
      EXPECT_TRUE(wp->isRespawn);
      EXPECT_GT(wp->speed, 0);
      // Waypoints face their lane's direction, and the first successor is ahead in the same lane.
      if (wp->nextTargets.empty()) ++ends;
      for (size_t k = 0; k < wp->nextTargets.size(); ++k) {
        GameObject* n = wp->nextTargets[k].get();
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->parent(), group);
        reached.insert(n);
        const Vec3 ahead = w->inverseTransformPoint(n->position());
        EXPECT_GT(ahead.z, 10) << w->name() << " -> " << n->name();
        if (k == 0) {
          EXPECT_NEAR(ahead.x, 0, 1e-3f) << w->name();
        }
      }
    }
    // One chain per lane: every waypoint but the first of its lane is reached, one end per lane.
    EXPECT_EQ(reached.size() + ends, group->childCount());
    EXPECT_GE(ends, 2);
  }
  EXPECT_GE(templates, 4);
}

}  // namespace
}  // namespace nm::test
