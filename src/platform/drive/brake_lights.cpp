#include "platform/drive/brake_lights.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/drive/car_controller.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"

namespace nm {

void BrakeLights::update() {
  if (!car_) car_ = gameObject().getComponent<CarController>();
  if (!body_) body_ = gameObject().getComponent<MeshRenderer>();
  CarController* car = car_.get();
  MeshRenderer* body = body_.get();
  if (!car || !body || slot < 0 || static_cast<size_t>(slot) >= body->materials.size()) return;
  const float want = car->brake() > threshold ? brakeGlow : 1.0f;
  if (!own_ && want == 1.0f) return;  // never braked: the shared material is right as it is
  auto& current = body->materials[static_cast<size_t>(slot)].ptr;
  if (!current) return;
  if (current != own_) {
    // First use, or something else (a paint shop) gave the renderer a new material: take a copy
    // of whatever it shows now and measure the resting glow from it.
    own_ = current->clone();
    base_ = own_->getFloat("_IllumAmount");
    current = own_;
    level_ = 1;
  }
  level_ += (want - level_) * (1.0f - std::exp(-response * engine().clock().deltaTime()));
  own_->setFloat("_IllumAmount", base_ * level_);
}

}  // namespace nm
