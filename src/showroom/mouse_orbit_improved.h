#pragma once
// An orbit camera around a target: pointer movement turns it (yaw faster the farther out it is),
// the scroll wheel zooms between distanceMin and distanceMax, and a collider between the target
// and the camera pulls it in. On touch screens a one-finger drag turns and a pinch zooms.
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace nm {

class GameObject;

// Whether the orbit should be live this frame: the right mouse button held, or a finger down.
bool orbitHeld();

class MouseOrbitImproved : public Component {
 public:
  Ref<GameObject> target;
  float distance = 5;
  float xSpeed = 120;
  float ySpeed = 120;
  float yMinLimit = -20;
  float yMaxLimit = 80;
  float distanceMin = 0.5f;
  float distanceMax = 15;

  void start() override;
  void lateUpdate() override;

  // One wrap each way at most, then clamped: 350 with limits -20..80 gives 80.
  static float ClampAngle(float angle, float min, float max);

  float yaw() const { return x; }
  float pitch() const { return y; }

 private:
  float x = 0;
  float y = 0;
  float pinch_ = 0;  // finger distance of the last two-finger frame, 0 when none
};

}  // namespace nm
