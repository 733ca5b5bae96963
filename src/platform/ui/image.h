#pragma once
// A picture or a coloured area of the retained UI: its sprite (or plain colour when it has none)
// tinted by `color`, over its element's rectangle. A fill method shows only part of it:
// horizontal (origin 0 left, 1 right), vertical (0 bottom, 1 top) or radial (origin 0 top,
// 1 right, 2 bottom, 3 left; clockwise or not), by `fillAmount`, which is kept within [0, 1].
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/data/asset.h"
#include "platform/ui/sprite.h"

namespace nm::ui {

enum class FillMethod : int { None, Horizontal, Vertical, Radial };

class Image : public Component {
 public:
  bool shapesUi() const override { return true; }
  Asset<Sprite> sprite;
  Color color{1, 1, 1, 1};
  FillMethod fillMethod = FillMethod::None;
  int fillOrigin = 0;
  bool fillClockwise = true;
  float fillAmount = 1;
  float cornerRadius = 0;     // canvas units; plain-colour images only
  bool raycastTarget = true;  // blocks the pointer for what lies beneath

  // Clamps into [0, 1]; values written to the field directly are clamped at the next layout.
  void setFillAmount(float amount) { fillAmount = clamp01(amount); }
};

// A panel is an image meant as a background: a translucent white by default.
class Panel : public Image {
 public:
  Panel() { color = {1, 1, 1, 0.39f}; }
};

}  // namespace nm::ui
