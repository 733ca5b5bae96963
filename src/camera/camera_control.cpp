/*
 * Steps through a list of cameras on a key press.
 */
#include "camera/camera_control.h"

#include "platform/input/input.h"
#include "platform/render/camera.h"

namespace nm {

namespace {
void enableCamera(const Ref<GameObject>& entry, bool on) {
  if (GameObject* o = entry.get())
    if (Camera* c = o->getComponent<Camera>()) c->setEnabled(on);
}
}  // namespace

void cameraControl::update() {
  if (input().getKeyDown("C")) ChangeCamera();
}

void cameraControl::ChangeCamera() {
  const int n = static_cast<int>(cameras.size());
  if (n == 0) return;  // nothing to switch between
  // With three cameras, 0 goes to 1, 1 to 2 and 2 to 0; an index past the end also returns to 0.
  camNumber = camNumber >= n - 1 ? 0 : camNumber + 1;
  for (int i = 0; i < n; ++i)
    if (i != camNumber) enableCamera(cameras[static_cast<size_t>(i)], false);
  // The chosen camera comes last, so it ends enabled even if another entry refers to the same
  // object.
  enableCamera(cameras[static_cast<size_t>(camNumber)], true);
}

}  // namespace nm
