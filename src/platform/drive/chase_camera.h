#pragma once
// The package's chase camera: follows its target car from behind and above with a damped
// position, looks a little ahead of the car, widens its field of view with speed and never dips
// under the road. Put it on the object that carries the camera; the target can change at any
// time (the camera swings over to the new car rather than cutting). Long or tall targets (a bus,
// a truck head with its trailer coupled) push it back and up by how far they reach behind and
// above ordinary cars, so the whole rig stays in the picture rather than around the camera.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace nm {

class CarController;
class MeshRenderer;

class ChaseCamera : public Component {
 public:
  Ref<CarController> target;
  float distance = 6.2f;        // behind the car, metres
  float height = 2.1f;          // above the car's origin
  float lookAhead = 4.0f;       // the camera looks at a point this far ahead of the car
  float lookHeight = 0.9f;
  float positionDamping = 6.0f; // 1/s: how fast the camera closes on where it wants to be
  float rotationDamping = 9.0f;
  float baseFieldOfView = 56;
  float maxFieldOfView = 78;
  float fovFullSpeedKPH = 210;
  float speedPullBack = 1.5f;   // extra metres behind at fovFullSpeedKPH
  float groundClearance = 0.6f; // the camera stays this far above the road
  bool snapOnNewTarget = true;  // the first frame with a new target jumps straight behind it
  // Framing by size: how far an ordinary car reaches behind and above its origin; whatever the
  // target (with anything jointed to its body, such as a coupled trailer) reaches past that moves
  // the camera back by `sizePullBack` of it (more than the same, so the far end of a long rig
  // stays in the picture) and up by `sizeRaise` of it; the extra height moves it back by
  // `tallPullBack` and up by `tallRaise` of it (enough to see a cab over the front of a taller
  // trailer).
  bool frameBySize = true;
  float referenceRear = 2.6f;
  float referenceTop = 1.8f;
  float sizePullBack = 1.35f;
  float sizeRaise = 0.35f;
  float tallPullBack = 1.0f;
  float tallRaise = 1.5f;
  float sizeDamping = 1.5f;     // 1/s: how fast the framing follows a change of size

  // What the target reaches past an ordinary car: metres behind (x) and above (y), as measured
  // now (re-measured a few times a second).
  Vec2 measuredReach() const { return reach_; }

  void setTarget(CarController* car);
  CarController* getTarget() const { return target.get(); }

  void start() override;
  void lateUpdate() override;

 private:
  void place(float dt, bool snap);
  Vec2 measureReach(CarController& car);
  Vec3 heading_{0, 0, 1};
  Vec3 lastCarPos_{0};
  CarController* followed_ = nullptr;
  Vec2 reach_{0};       // measured
  Vec2 framedReach_{0}; // damped toward reach_
  float measureClock_ = 0;
  std::vector<MeshRenderer*> reachRenderers_;  // kept between measurements
};

}  // namespace nm
