#pragma once
// A text of the retained UI, drawn in DejaVu Sans inside its element's rectangle. `fontSize` is
// in canvas units (the line height); lines wrap at the rectangle's width when `wrap` is set.
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace nm::ui {

// Where a text sits in its rectangle: rows upper, middle, lower; columns left, centre, right.
enum class TextAnchor : int {
  UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight
};

enum class TextEffect : int { None, Shadow, Outline };

class Text : public Component {
 public:
  bool shapesUi() const override { return true; }
  std::string text;
  float fontSize = 14;
  Color color{0.196f, 0.196f, 0.196f, 1};
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;
  TextEffect effect = TextEffect::None;
  Color effectColor{0, 0, 0, 0.5f};
  Vec2 effectDistance{1, 1};  // canvas units, y down
  bool raycastTarget = false;
};

}  // namespace nm::ui
