/*
 * Registers the camera components under the names content uses for them, tying each field name to
 * a member through a member pointer. The table also carries behaviour: the follow camera's start
 * ordering value, a handler reachable by name, and extra values for a state dump. A function-local
 * flag makes repeated calls return at once.
 */
#include "camera/register_camera.h"

#include "camera/camera_control.h"
#include "camera/camera_mount.h"
#include "camera/follow_target_car.h"
#include "camera/mini_map_camera_control.h"
#include "camera/mouse_look.h"
#include "platform/data/reflect.h"
#include "platform/drive/car_controller.h"
#include "platform/drive/chase_camera.h"

namespace nm {

void registerCameraTypes() {
  static bool done = false;
  if (done) return;
  // Set before the first registration, so a second call cannot register a type twice.
  done = true;
  registerComponent<followTargetCar>("followTargetCar")
      .field("target", &followTargetCar::target)
      .field("distance", &followTargetCar::distance)
      .field("height", &followTargetCar::height)
      .field("yawAngle", &followTargetCar::yawAngle)
      .field("pitchAngle", &followTargetCar::pitchAngle)
      .startOrder(followTargetCar::kStartOrder)
      .dumpExtra([](const followTargetCar& f, Json& o) {
        // The object taken at the start step, which differs from the `target` field when that is
        // written later.
        o["followed"] = writeObjectRef(f.followed());
        o["currentYawRotationAngle"] = f.currentYaw();
      });
  // The start step overwrites both fields with the engine's screen size, so values from content do
  // not last.
  registerComponent<miniMapCameraControl>("miniMapCameraControl")
      .field("screenWidth", &miniMapCameraControl::screenWidth)
      .field("screenHeight", &miniMapCameraControl::screenHeight);
  registerComponent<cameraControl>("cameraControl")
      .field("camNumber", &cameraControl::camNumber)
      .field("cameras", &cameraControl::cameras)
      .handler("ChangeCamera", &cameraControl::ChangeCamera);
  registerComponent<mouseLook>("mouseLook")
      .field("axes", &mouseLook::axes)
      .field("sensitivityX", &mouseLook::sensitivityX)
      .field("sensitivityY", &mouseLook::sensitivityY)
      .field("minimumX", &mouseLook::minimumX)
      .field("maximumX", &mouseLook::maximumX)
      .field("minimumY", &mouseLook::minimumY)
      .field("maximumY", &mouseLook::maximumY)
      .field("holdButton", &mouseLook::holdButton)
      .field("snapBack", &mouseLook::snapBack);
  registerComponent<cameraMount>("cameraMount")
      .field("anchor", &cameraMount::anchor)
      .field("offset", &cameraMount::offset)
      .field("angles", &cameraMount::angles)
      .field("followRotation", &cameraMount::followRotation)
      .field("chase", &cameraMount::chase);
}

}  // namespace nm
