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

// Turns the lamp to look at `target`, world up as up. The lamp's place is its parent's pose applied
// to its local position, worked out here from the parent alone: the lamp's own world pose, stale
// whenever the car has moved, is about to change with its rotation, and working it out whole
// first would be thrown away (the same figures either way).
void sirenLightScript::face(Vec3 target) {
  GameObject& self = gameObject();
  const GameObject* parent = self.parent();
  const Vec3 at = parent ? parent->transformPoint(self.localPosition()) : self.localPosition();
  const Vec3 d = target - at;
  if (glm::length(d) < 1e-6f) return;
  self.setRotation(lookRotation(d));
}

void sirenLightScript::update() {
  if (!camera && faceMainCamera)
    if (Camera* main = Camera::main()) camera = &main->gameObject();
  if (GameObject* target = camera.get()) face(target->position());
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
