#include "camera/camera_mount.h"

#include "platform/core/engine.h"
#include "platform/drive/car_controller.h"
#include "platform/drive/chase_camera.h"

namespace nm {

void cameraMount::start() {
  if (chase) return;
  if (GameObject* o = engine().find("MavikCamera")) chase = o->getComponent<ChaseCamera>();
}

void cameraMount::lateUpdate() {
  ChaseCamera* c = chase.get();
  CarController* car = c ? c->getTarget() : nullptr;
  if (!car) return;  // no car yet: the mount stays where it is
  const GameObject& body = car->gameObject();
  if (followRotation) {
    gameObject().setPositionAndRotation(body.transformPoint(offset), body.rotation() * fromEuler(angles));
  } else {
    gameObject().setPositionAndRotation(body.position() + offset, fromEuler(angles));
  }
}

}  // namespace nm
