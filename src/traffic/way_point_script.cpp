#include "traffic/way_point_script.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "run/part_script.h"

namespace nm {

partScript* wayPointScript::segment() {
  // The segment is fixed in the template; resolved once, then kept (it lives as long as we do,
  // since the waypoint is part of it).
  if (!segment_)
    if (GameObject* p = parentTrack.get()) segment_ = p->getComponent<partScript>();
  return segment_;
}

void wayPointScript::start() {
  if (!isRespawn) return;
  Engine& e = engine();
  if (e.random().range(0, 3) != 1) return;
  partScript* part = segment();
  if (!part) {
    logInfo("wayPointScript on \"" + gameObject().path() + "\": parentTrack names no segment with partScript");
    return;
  }
  if (part->traffic.empty()) {
    // One message per segment, not one per waypoint that drew a car.
    static std::vector<SlotId> warned;
    if (std::find(warned.begin(), warned.end(), part->id()) == warned.end()) {
      warned.push_back(part->id());
      logInfo("wayPointScript on \"" + gameObject().path() + "\": the segment's traffic list is empty; no car is spawned");
    }
    return;
  }
  const auto& tpl = part->traffic[e.random().range(0, static_cast<int>(part->traffic.size()))];
  if (!tpl) return;
  waypointVhicle = e.instantiate(*tpl, gameObject().position(), gameObject().rotation());
}

void wayPointScript::fixedUpdate() {
  if (!isRespawn) return;
  partScript* part = segment();
  if (!part || !part->isVisible) {
    isBecomeVisible_ = false;
    return;
  }
  if (isBecomeVisible_) return;
  // A waypoint whose draw spawned nothing has no car to put back; it only follows the edge.
  if (GameObject* car = waypointVhicle.get()) {
    car->setPosition(gameObject().position());
    car->setRotation(gameObject().rotation());
  }
  isBecomeVisible_ = true;
}

}  // namespace nm
