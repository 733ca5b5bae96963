#include "camera/camera_mount.h"

#include "platform/core/engine.h"
#include "platform/drive/car_controller.h"
#include "platform/drive/chase_camera.h"
#include "platform/render/mesh_renderer.h"

namespace nm {

void cameraMount::start() {
  if (chase) return;
  if (GameObject* o = engine().find("MavikCamera")) chase = o->getComponent<ChaseCamera>();
}

void cameraMount::lateUpdate() {
  ChaseCamera* c = chase.get();
  CarController* car = c ? c->getTarget() : nullptr;
  if (!car) return;  // no car yet: the mount stays where it is
  GameObject& body = car->gameObject();
  if (followRotation) {
    if (car_.get() != &body) {
      // Taken once per car: the drawn body's box in the car's own coordinates.
      car_ = &body;
      anchorPoint_ = Vec3(0);
      if (MeshFilter* f = body.getComponent<MeshFilter>())
        if (auto mesh = f->mesh()) anchorPoint_ = mesh->bounds().center + anchor * mesh->bounds().extents;
    }
    gameObject().setPositionAndRotation(body.transformPoint(anchorPoint_ + offset), body.rotation() * fromEuler(angles));
  } else {
    gameObject().setPositionAndRotation(body.position() + offset, fromEuler(angles));
  }
}

}  // namespace nm
