#include "camera/mini_map_camera_control.h"

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"

namespace nm {

void miniMapCameraControl::start() {
  screenWidth = static_cast<float>(engine().screenWidth());
  screenHeight = static_cast<float>(engine().screenHeight());
  camera_ = gameObject().getComponent<Camera>();
  // Half the width less half the height (not half the side): the square sits 10 pixels left of
  // the centre line, and on a screen taller than wide it starts left of the screen.
  if (camera_) camera_->setPixelRect({screenWidth * 0.5f - screenHeight * 0.5f, 10, screenHeight - 20, screenHeight - 20});
}

void miniMapCameraControl::miniMapDisplay() {
  if (!input().getKeyDown("M")) return;
  isMapDisplay = !isMapDisplay;
  if (camera_) camera_->setEnabled(isMapDisplay);
  engine().clock().setTimeScale(isMapDisplay ? 0.0f : 1.0f);
}

}  // namespace nm
