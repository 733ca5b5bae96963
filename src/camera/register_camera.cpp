#include "camera/register_camera.h"

#include "camera/camera_control.h"
#include "camera/camera_mount.h"
#include "camera/mini_map_camera_control.h"
#include "camera/mouse_look.h"
#include "platform/data/reflect.h"
#include "platform/drive/car_controller.h"
#include "platform/drive/chase_camera.h"

namespace nm {

void registerCameraTypes() {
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
