#pragma once
// The immediate-mode GUI that components use in their GUI step (onGUI). The GUI pass runs once
// per frame, after the late per-frame steps, inside the UI's frame; these functions work only
// there (elsewhere they draw nothing and answer false).
//
// GUI coordinates are pixels from the top left of the screen, taken through the GUI matrix: a
// widget at (x, y, w, h) covers what the matrix maps that rectangle to, for drawing and for the
// pointer alike. The matrix starts each pass as the identity.
//
// A button answers true in the pass in which a press that began on it is released over it: the
// mouse's left button, or the first touch.
#include <string_view>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/math.h"
#include "platform/data/asset.h"
#include "platform/data/reflect.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text.h"

namespace nm::gui {

// The look of a widget. Without images a button is drawn as a plain rounded box.
struct Style {
  Asset<ui::Sprite> normal;
  Asset<ui::Sprite> pressed;
  float fontSize = 0;  // GUI units; 0: 14 for labels and buttons
  Color textColor{1, 1, 1, 1};
  ui::TextAnchor alignment = ui::TextAnchor::MiddleCenter;
  bool wordWrap = false;
};

bool button(const Rect& r, std::string_view text, const Style* style = nullptr);
void label(const Rect& r, std::string_view text, const Style* style = nullptr);

void setMatrix(const Mat4& m);
const Mat4& matrix();
// A scale without translation, as layouts made for one screen size use.
inline void setScale(Vec2 s) { setMatrix(glm::scale(Mat4(1), Vec3(s, 1))); }

// The screen in pixels, as the GUI sees it.
Vec2 screenSize();

}  // namespace nm::gui

namespace nm {

// In content: {"normal": "UI/bonus", "pressed": "UI/bonusDown", "fontSize": 16,
// "textColor": [1, 1, 1, 1], "alignment": 4, "wordWrap": false}; every entry optional.
template <>
struct FieldCodec<gui::Style> {
  static constexpr const char* kind = "guiStyle";
  static std::string read(gui::Style& s, const Json& j, LoadContext* ctx);
  static Json write(const gui::Style& s);
};

}  // namespace nm
