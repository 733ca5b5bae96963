#pragma once
// A traffic waypoint on a road segment. It spawns at most one traffic car when its segment
// starts (one waypoint in three on average) and puts that car back onto itself once each time
// the segment pool places the segment ahead of the player again, so a recycled segment arrives
// with its traffic in place. The drivers use it as a navigation node: `speed` is its speed limit
// and `nextTargets` its successors; the "checkpoint" trigger volume on the same object tells a
// driver that has reached it to move on.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/object.h"

namespace nm {

class partScript;

class wayPointScript : public Component {
 public:
  float speed = 0;
  std::vector<Ref<GameObject>> nextTargets;
  Ref<GameObject> waypointVhicle;
  // The road segment (with partScript) this waypoint belongs to.
  Ref<GameObject> parentTrack;
  bool isRespawn = true;

  bool isBecomeVisible() const { return isBecomeVisible_; }

  // Spawning: draws 0, 1 or 2 and spawns a car from the segment's `traffic` list on a 1.
  void start() override;
  // Re-placing, edge-triggered on the segment becoming visible.
  void fixedUpdate() override;

 private:
  partScript* segment();
  partScript* segment_ = nullptr;
  bool isBecomeVisible_ = false;
};

}  // namespace nm
