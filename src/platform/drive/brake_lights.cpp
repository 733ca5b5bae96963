#include "platform/drive/brake_lights.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/drive/car_controller.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"

namespace nm {

namespace {

// The renderer's material in `slot`, made this car's own the first time (or again when
// something else, a paint shop, gave the renderer a new one); `base` is the named value it shows
// at rest, measured from the copy. Answers nullptr when the slot is empty or out of range.
Material* ownSlot(MeshRenderer& body, int slot, std::shared_ptr<Material>& own, const char* name, float& base) {
  if (slot < 0 || static_cast<size_t>(slot) >= body.materials.size()) return nullptr;
  auto& current = body.materials[static_cast<size_t>(slot)].ptr;
  if (!current) return nullptr;
  if (current != own) {
    own = current->clone();
    base = own->getFloat(name);
    current = own;
  }
  return own.get();
}

}  // namespace

void BrakeLights::update() {
  if (!car_) car_ = gameObject().getComponent<CarController>();
  if (!body_) body_ = gameObject().getComponent<MeshRenderer>();
  CarController* car = car_.get();
  MeshRenderer* body = body_.get();
  if (!car || !body || slot < 0 || static_cast<size_t>(slot) >= body->materials.size()) return;
  const float want = car->brake() > threshold ? brakeGlow : 1.0f;
  if (!own_ && want == 1.0f) return;  // never braked: the shared material is right as it is
  const std::shared_ptr<Material> before = own_;
  Material* lamps = ownSlot(*body, slot, own_, "_IllumAmount", base_);
  if (!lamps) return;
  if (own_ != before) level_ = 1;  // a fresh copy shows the resting glow
  level_ += (want - level_) * (1.0f - std::exp(-response * engine().clock().deltaTime()));
  lamps->setFloat("_IllumAmount", base_ * level_);
  // The lamps' halo grows with them, by half as much: a halo as bright as the lamps swamps them.
  if (Material* halo = ownSlot(*body, glowSlot, glow_, "_RearIntensity", glowBase_))
    halo->setFloat("_RearIntensity", glowBase_ * (1.0f + 0.5f * (level_ - 1.0f)));
}

}  // namespace nm
