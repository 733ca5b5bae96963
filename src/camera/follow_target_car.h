#pragma once
// The game's own follow camera, for scenes that show a car rather than drive one (the garage's
// turntable). It keeps its object `distance` metres behind the target on the horizontal plane and
// `height` metres above the target's origin, turns after the target's heading with damping (only
// the yaw lags; position and height follow at once) and faces a point `height` + `pitchAngle`
// above the target's origin, with world up.
//
// The target is taken once, in the start step: the car-display components (setTargetCar,
// selectCarScript) write `target` in their own start steps, which run first because this type
// registers a later start ordering value. A missing or destroyed target leaves the camera where
// it is.
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/object.h"

namespace nm {

class followTargetCar : public Component {
 public:
  // Start ordering value: after every component that aims the camera (they keep the default 0).
  static constexpr int kStartOrder = 100;

  Ref<GameObject> target;   // what to follow; read once, at the start step
  float distance = 10;      // metres behind the target, horizontally
  float height = 2.5f;      // metres above the target's origin, along world up
  float yawAngle = 0;       // degrees added to the target's yaw: 180 looks at the car's front
  float pitchAngle = -2.5f; // metres (not degrees): the aim point is height + pitchAngle above the origin

  void start() override;
  void lateUpdate() override;

  // Adds 360 once below -360, takes 360 once above 360, then clamps to [min, max].
  static float ClampAngle(float yawAngle, float min, float max);

  // Run-time state, read-only, for tests and the developer overlay.
  GameObject* followed() const { return mtarget.get(); }
  float currentYaw() const { return currentYawRotationAngle; }
  float wantedYaw() const { return wantedYawRotationAngle; }
  float damping() const { return rotationDamping; }

 private:
  Ref<GameObject> mtarget;
  float rotationDamping = 3;  // 1/s
  float currentYawRotationAngle = 0;
  float wantedYawRotationAngle = 0;
  Ref<GameObject> mTransform;
};

}  // namespace nm
