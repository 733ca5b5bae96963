#pragma once
// Carries a camera along with the car that the chase camera "MavikCamera" follows, so that a
// bumper, hood or map camera rides with whichever car the run created. Placed in the late
// per-frame step, after the car's pose for the frame is final.
//
// With followRotation the mount sits at `anchor` on the car's drawn body plus `offset` (metres), in
// the car's own axes, and turns with the car (`angles` relative to it); the anchor is in fractions
// of the body's half sizes from its centre, so (0, 0, 1) is the middle of the front whatever the
// car. Without followRotation it sits at `offset` from the car's position in world axes with the
// world orientation `angles` (a map camera looking straight down).
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace nm {

class ChaseCamera;

class cameraMount : public Component {
 public:
  Vec3 anchor{0};  // -1..1 per axis of the car's drawn body
  Vec3 offset{0};
  Vec3 angles{0};  // degrees: pitch, yaw, roll
  bool followRotation = true;
  Ref<ChaseCamera> chase;  // empty: the one on "MavikCamera", looked up at the start step

  void start() override;
  void lateUpdate() override;

 private:
  Ref<GameObject> car_;  // whose body the anchor point was taken from
  Vec3 anchorPoint_{0};              // in the car's local coordinates
};

}  // namespace nm
