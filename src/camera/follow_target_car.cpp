/*
 * Keeps its object behind a target car: each frame it eases its yaw towards the car's, then places
 * and aims the object from that yaw.
 */
#include "camera/follow_target_car.h"

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace nm {

void followTargetCar::start() {
  mTransform = &gameObject();
  // Copied once, so a later change to target does not switch the car followed.
  mtarget = target;
}

float followTargetCar::ClampAngle(float yawAngle, float min, float max) { return nm::ClampAngle(yawAngle, min, max); }

void followTargetCar::lateUpdate() {
  GameObject* car = mtarget.get();
  GameObject* self = mTransform.get();
  if (!car || !self) return;

  const Vec3 carPos = car->position();
  wantedYawRotationAngle = car->eulerAngles().y + yawAngle;
  currentYawRotationAngle = self->eulerAngles().y;
  currentYawRotationAngle =
      lerpAngle(currentYawRotationAngle, wantedYawRotationAngle, rotationDamping * engine().clock().deltaTime());

  const Quat r = fromEuler(Vec3(0, currentYawRotationAngle, 0));
  Vec3 at = carPos - (r * Vec3(0, 0, 1)) * distance;
  at.y = carPos.y + height;
  self->setPosition(at);
  // pitchAngle is added to a height, so it acts as a distance: 2 aims 2 units above the object's
  // own level.
  const Vec3 aim(carPos.x, carPos.y + height + pitchAngle, carPos.z);
  // With distance and pitchAngle both 0, aim equals at, and a zero vector gives no direction to
  // look in.
  if (glm::length(aim - at) > 1e-6f) self->setRotation(lookRotation(aim - at));
}

}  // namespace nm
