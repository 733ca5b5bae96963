#pragma once
// Drawing the UI's shapes and texts into an ImGui draw list, in pixels (or in GUI units that the
// caller transforms afterwards). Main thread, inside a UI frame.
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/ui/fill.h"
#include "platform/ui/text.h"

struct ImDrawList;
struct ImFont;

namespace nm::ui {

unsigned toImColor(const Color& c);
Color multiply(const Color& a, const Color& b);

// Triangles from fillTriangles, textured when `texture` is set, tinted by `color`.
void drawTriangles(ImDrawList* dl, const std::vector<FillVertex>& tris, void* texture, unsigned color);
void drawRect(ImDrawList* dl, const Rect& r, unsigned color, float rounding = 0);

struct TextStyle {
  float pixelSize = 14;
  unsigned color = 0xFFFFFFFF;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;
  TextEffect effect = TextEffect::None;
  unsigned effectColor = 0x80000000;
  Vec2 effectOffset{1, 1};
  // The bake to draw with; by default the one for pixelSize.
  ImFont* font = nullptr;
};

// One line of a laid-out text: bytes [begin, end) of the string, and its width in pixels.
struct TextLine {
  size_t begin, end;
  float width;
};
// Breaks a text into lines at '\n' and, when wrapping, at word boundaries before `width`.
void layoutText(ImFont* font, float pixelSize, std::string_view text, float width, bool wrap,
                std::vector<TextLine>& lines);

// Draws a text aligned in a rectangle.
void drawText(ImDrawList* dl, const Rect& r, std::string_view text, const TextStyle& style);

}  // namespace nm::ui
