/*
 * Drives by writing the pose directly. A step reads the old angles, takes the target heading from
 * lookAt, blends toward it and then moves; the trigger handler only swaps the target that later
 * steps read.
 */
#include "traffic/car_bot_wo_phys.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "traffic/way_point_script.h"

namespace nm {

namespace {
constexpr float kStep = 0.2f;  // m per physics step
constexpr float kTurn = 0.1f;  // share of the remaining heading turned per step

// Angles run from 0 to 360, so a small lean to the other side reads as 350 and passes, while 90
// and 270 both count as tipped.
bool tipped(float a) {
  const float m = std::abs(a);
  return 80 < m && m < 280;
}
}  // namespace

void carBotScriptWOPhys::fixedUpdate() {
  NavigateRandomWaypoint();
  if (GameObject* v = visibleTrigger.get()) v->setPosition(gameObject().position());
}

void carBotScriptWOPhys::NavigateRandomWaypoint() {
  GameObject& self = gameObject();
  if (GameObject* wp = currentWaypointObject.get()) {
    oldAngles = self.eulerAngles();
    // lookAt overwrites the whole rotation; only its heading is used, and pitch and roll come back
    // from oldAngles.
    self.lookAt(wp->position());
    const float h = lerpAngle(oldAngles.y, self.eulerAngles().y, kTurn);
    self.setEulerAngles({oldAngles.x, h, oldAngles.z});
    if (tipped(oldAngles.x) || tipped(oldAngles.z)) {
      const float h2 = lerpAngle(oldAngles.y, self.eulerAngles().y, kTurn);
      self.setEulerAngles({0, h2, 0});
    }
  }
  self.translate({0, 0, kStep}, Space::Self);
}

void carBotScriptWOPhys::onTriggerEnter(Collider& other) {
  GameObject& o = other.gameObject();
  if (!o.compareTag("checkpoint")) return;
  const auto* w = o.getComponent<wayPointScript>();
  if (!w) return;
  const int n = static_cast<int>(w->nextTargets.size());
  // A checkpoint without successors clears the target instead of indexing an empty list.
  currentWaypointObject = n > 0 ? w->nextTargets[engine().random().range(0, n)] : Ref<GameObject>();
}

}  // namespace nm
