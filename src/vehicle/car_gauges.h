#pragma once
// The heads-up gauges of the player's car: its speed in km/h as a number, and its hit points as
// a bar that empties from the right and turns from green through amber to red as it goes. The
// car is found once it exists (the run creates it); until then, and after a scene without one,
// the gauges show nothing.
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace nm {

class CarControl;
class CarController;

class CarGauges : public Component {
 public:
  Ref<ui::Text> speedText;       // the whole km/h
  Ref<ui::Image> hitPointBar;    // a horizontal fill: what is left of the car's starting hit points
  Ref<ui::Text> hitPointText;    // the hit points left, whole (may be empty)
  Color fullColor{0.25f, 0.85f, 0.35f, 1};
  Color halfColor{1.0f, 0.75f, 0.15f, 1};
  Color lowColor{0.95f, 0.2f, 0.15f, 1};

  void update() override;

  // What the bar shows of `hitPoints` out of `full`: its fill (0..1) and colour.
  float fillFor(float hitPoints, float full) const;
  Color colorFor(float fill) const;

 private:
  Ref<CarControl> rules_;
  Ref<CarController> car_;
  float full_ = 0;  // the hit points the car started with
  int shownSpeed_ = -1, shownHitPoints_ = -1;
};

}  // namespace nm
