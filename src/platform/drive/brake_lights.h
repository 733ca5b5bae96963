#pragma once
// Brake lamps: while the car's brakes are on, its tail-lamp material glows `brakeGlow` times as
// hard as it does at rest, easing in and out, and the tail lamps' halo ("_RearIntensity" of the
// glow-shader material in `glowSlot`, if the renderer has one there) brightens by half as much. Put it beside the
// CarController and the body's MeshRenderer; `slot` is the tail lamps' material on that
// renderer. The materials are copied for this car the first time the brakes come on, so other
// cars' lamps stay as they are.
#include <memory>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace nm {

class CarController;
class Material;
class MeshRenderer;

class BrakeLights : public Component {
 public:
  int slot = 4;
  int glowSlot = 5;
  float brakeGlow = 3.0f;
  float threshold = 0.05f;  // brake input (0..1) that lights the lamps
  float response = 14;      // 1/s

  void update() override;
  // How hard the lamps glow now, as a multiple of the resting glow.
  float level() const { return level_; }

 private:
  Ref<CarController> car_;  // found on first use, then kept
  Ref<MeshRenderer> body_;
  std::shared_ptr<Material> own_;
  std::shared_ptr<Material> glow_;
  float glowBase_ = 1;
  float base_ = 1;
  float level_ = 1;
};

}  // namespace nm
