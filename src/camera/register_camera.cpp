#include "camera/register_camera.h"

#include "camera/follow_target_car.h"
#include "platform/data/reflect.h"

namespace nm {

void registerCameraTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  registerComponent<followTargetCar>("followTargetCar")
      .field("target", &followTargetCar::target)
      .field("distance", &followTargetCar::distance)
      .field("height", &followTargetCar::height)
      .field("yawAngle", &followTargetCar::yawAngle)
      .field("pitchAngle", &followTargetCar::pitchAngle)
      .startOrder(followTargetCar::kStartOrder)
      .dumpExtra([](const followTargetCar& f, Json& o) {
        o["followed"] = writeObjectRef(f.followed());
        o["currentYawRotationAngle"] = f.currentYaw();
      });
}

}  // namespace nm
