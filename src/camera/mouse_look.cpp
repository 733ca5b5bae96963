#include "camera/mouse_look.h"

#include "platform/core/object.h"
#include "platform/input/input.h"
#include "platform/physics/rigidbody.h"

namespace nm {

float mouseLook::ClampAngle(float angle, float min, float max) { return nm::ClampAngle(angle, min, max); }

void mouseLook::start() {
  // Collisions no longer spin a body that the pointer turns.
  if (Rigidbody* rb = gameObject().getComponent<Rigidbody>()) rb->freezeRotation = true;
  originalRotation = gameObject().localRotation();
}

void mouseLook::update() {
  Input& in = input();
  if (holdButton >= 0 && !in.getMouseButton(holdButton)) {
    if (snapBack && in.getMouseButtonUp(holdButton)) {
      rotationX = rotationY = 0;
      gameObject().setLocalRotation(originalRotation);
    }
    return;
  }
  const bool turnX = axes == MouseXAndY || axes == MouseX;
  const bool turnY = axes != MouseX;  // MouseXAndY, MouseY and any other value
  if (turnX) rotationX = ClampAngle(rotationX + in.getAxis("Mouse X") * sensitivityX, minimumX, maximumX);
  if (turnY) rotationY = ClampAngle(rotationY + in.getAxis("Mouse Y") * sensitivityY, minimumY, maximumY);
  apply();
}

void mouseLook::apply() {
  // Yaw about the up axis; pitch about the negative right axis (a positive rotationY looks up),
  // applied in the frame after the yaw.
  const Quat yawRot = fromEuler({0, rotationX, 0});
  const Quat pitchRot = fromEuler({-rotationY, 0, 0});
  Quat q = originalRotation;
  if (axes == MouseXAndY) {
    q = originalRotation * yawRot * pitchRot;
  } else if (axes == MouseX) {
    q = originalRotation * yawRot;
  } else {
    q = originalRotation * pitchRot;
  }
  gameObject().setLocalRotation(q);
}

}  // namespace nm
