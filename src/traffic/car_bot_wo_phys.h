#pragma once
// The driver of a kinematic traffic car: in every physics step it turns its heading a tenth of
// the way toward its waypoint, rights itself when it has tipped over, and moves 0.2 m along its
// own forward axis by setting its pose (10 m/s at 50 steps a second, whatever the waypoint's
// speed). At every "checkpoint" volume it picks one of the waypoint's successors at random, so
// these cars spread over the branches of the waypoint graph. It drags its "visibleTrigger"
// volume along, so the camera meets the volume where the car is.
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace nm {

class carBotScriptWOPhys : public Component {
 public:
  // None: the car drives straight on.
  Ref<GameObject> currentWaypointObject;
  // Orientation angles at the start of the step (each in [0, 360)).
  Vec3 oldAngles{0};
  Ref<GameObject> visibleTrigger;

  void fixedUpdate() override;
  void onTriggerEnter(Collider& other) override;

 private:
  void NavigateRandomWaypoint();
};

}  // namespace nm
