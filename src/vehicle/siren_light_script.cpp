#include "vehicle/siren_light_script.h"

#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"

namespace nm {

void sirenLightScript::setLit(bool on) {
  if (lamp_) lamp_->setEnabled(on);
}

void sirenLightScript::start() {
  lamp_ = gameObject().getComponent<MeshRenderer>();
  setLit(false);
  startTime = static_cast<float>(engine().clock().time());
}

void sirenLightScript::update() {
  if (!camera && faceMainCamera)
    if (Camera* main = Camera::main()) camera = &main->gameObject();
  if (GameObject* target = camera.get()) gameObject().lookAt(target->position());
  const float now = static_cast<float>(engine().clock().time());
  // The switch on resets startTime, so the light cannot also go off in the same frame.
  if (!isLight && now > startTime + stopTime) {
    isLight = true;
    setLit(true);
    startTime = now;
  }
  if (isLight && now > startTime + lightTime) {
    isLight = false;
    setLit(false);
    startTime = now;
  }
}

}  // namespace nm
