/*
 * Polls the car's rules object each frame and copies its state into the widgets, each of which may
 * be absent. When the reference stops resolving, the next update searches again and takes a new
 * full mark.
 */
#include "vehicle/car_gauges.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/engine.h"
#include "platform/drive/car_controller.h"
#include "vehicle/car_control.h"

namespace nm {

float CarGauges::fillFor(float hitPoints, float full) const {
  if (!(full > 0)) return 0;
  return std::clamp(hitPoints / full, 0.0f, 1.0f);
}

// Two linear blends that meet at halfColor: a fill of 0.75 gives t = 0.5, midway between halfColor
// and fullColor.
Color CarGauges::colorFor(float fill) const {
  auto mix = [](const Color& a, const Color& b, float t) {
    return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
  };
  return fill >= 0.5f ? mix(halfColor, fullColor, (fill - 0.5f) * 2.0f) : mix(lowColor, halfColor, fill * 2.0f);
}

void CarGauges::update() {
  if (!rules_) {
    rules_ = engine().findComponent<CarControl>();
    car_ = nullptr;
    if (CarControl* r = rules_.get()) {
      // Whatever the car has when found counts as a full bar; the floor of 1 keeps the divisor
      // positive.
      full_ = std::max(r->hitPoints, 1.0f);
      car_ = r->gameObject().getComponent<CarController>();
    }
  }
  CarControl* rules = rules_.get();
  if (!rules) return;
  // Texts change only when the whole number does: the text layout is the costly part.
  if (ui::Text* t = speedText.get()) {
    const int kph = static_cast<int>(std::lround(car_ ? car_->speed() : 0.0f));
    // The shown values start at -1, so a first reading of 0 is still written.
    if (kph != shownSpeed_) t->text = std::to_string(kph);
    shownSpeed_ = kph;
  }
  const float fill = fillFor(rules->hitPoints, full_);
  if (ui::Image* bar = hitPointBar.get()) {
    bar->setFillAmount(fill);
    bar->color = colorFor(fill);
  }
  if (ui::Text* t = hitPointText.get()) {
    // Rounding up shows 0.4 as 1, so 0 appears only when nothing is left; the max hides the -1 of
    // a dead car.
    const int hp = static_cast<int>(std::ceil(std::max(0.0f, rules->hitPoints)));
    if (hp != shownHitPoints_) t->text = std::to_string(hp);
    shownHitPoints_ = hp;
  }
}

}  // namespace nm
