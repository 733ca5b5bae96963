/*
 * Draws immediate-mode buttons and labels into the active GuiPass and converts their style to and
 * from JSON. A control marks the current vertex position, draws in GUI units, then has the pass
 * transform what was added since the mark, so all its drawing must fall between the two calls.
 * With no active pass the controls draw nothing and the getters return defaults.
 */
#include "platform/ui/gui.h"

#include <imgui.h>

#include "platform/ui/draw.h"
#include "platform/ui/fill.h"
#include "platform/ui/fonts.h"
#include "platform/ui/gui_pass.h"

namespace nm::gui {
namespace {

using ui::GuiPass;

constexpr float kDefaultFontSize = 14;

const Mat4& identity() {
  static const Mat4 m(1);
  return m;
}

void drawTextIn(GuiPass& pass, const Rect& r, std::string_view text, float fontSize, const Color& color,
                ui::TextAnchor alignment, bool wrap) {
  ui::TextStyle st;
  st.pixelSize = fontSize;
  // Drawn in GUI units from the bake that matches the size on screen, then mapped to pixels.
  st.font = ui::fontFor(fontSize * pass.verticalScale());
  st.color = ui::toImColor(color);
  st.alignment = alignment;
  st.wrap = wrap;
  st.effect = ui::TextEffect::Shadow;
  // The shadow fades with the text: a text alpha of 0.5 gives it 0.3.
  st.effectColor = ui::toImColor({0, 0, 0, 0.6f * color.a});
  // One pixel on screen, in GUI units: at a scale of 2 the offset is 0.5. The lower limit keeps a
  // zero scale from dividing by zero.
  st.effectOffset = Vec2(1) / std::max(pass.verticalScale(), 1e-3f);
  ui::drawText(pass.drawList(), r, text, st);
}

void drawSpriteIn(GuiPass& pass, const Rect& r, ui::Sprite* sprite, const Color& fallback) {
  static thread_local std::vector<ui::FillVertex> tris;
  tris.clear();
  ui::fillTriangles(r, sprite ? sprite->uv : Rect{0, 0, 1, 1}, ui::FillMethod::None, 0, true, 1, tris);
  // A missing sprite or texture gives a plain rectangle in the fallback color; a texture is tinted
  // white, which leaves its colors unchanged.
  void* tex = sprite ? ui::spriteTexture(*sprite) : nullptr;
  ui::drawTriangles(pass.drawList(), tris, tex, ui::toImColor(tex ? Color{1, 1, 1, 1} : fallback));
}

}  // namespace

bool button(const Rect& r, std::string_view text, const Style* style) {
  GuiPass* pass = GuiPass::active();
  if (!pass) return false;
  const Style fallback;
  const Style& s = style ? *style : fallback;
  // The rectangle is in GUI units, so pointer positions are converted before the test.
  const bool over = pass->hasPointer() && r.contains(pass->toGui(pass->pointer().position));
  const bool pressedOnIt = pass->pressActive() && r.contains(pass->toGui(pass->pressPosition()));
  const bool down = pressedOnIt && over && pass->pointer().held;
  // A click needs both the press and the release inside the rectangle. Sliding off and back before
  // the release still counts.
  const bool clicked = pressedOnIt && over && pass->pointer().up && !pass->pointer().canceled;

  const int v0 = pass->markVertices();
  // The pressed image is also shown on the frame of the click; a style without one keeps the
  // normal image.
  ui::Sprite* img = (down || clicked) && s.pressed ? s.pressed.get() : s.normal.get();
  if (img) {
    drawSpriteIn(*pass, r, img, down ? Color{0.8f, 0.8f, 0.8f, 1} : Color{1, 1, 1, 1});
  } else {
    const Color box = down ? Color{0.12f, 0.12f, 0.14f, 0.9f} : over ? Color{0.32f, 0.32f, 0.36f, 0.9f}
                                                                   : Color{0.22f, 0.22f, 0.25f, 0.85f};
    ui::drawRect(pass->drawList(), r, ui::toImColor(box), 4);
  }
  drawTextIn(*pass, r, text, s.fontSize > 0 ? s.fontSize : kDefaultFontSize, s.textColor, s.alignment, s.wordWrap);
  pass->transformSince(v0);
  return clicked;
}

void label(const Rect& r, std::string_view text, const Style* style) {
  GuiPass* pass = GuiPass::active();
  // An empty text skips the style's background sprite as well.
  if (!pass || text.empty()) return;
  const int v0 = pass->markVertices();
  if (style) {
    if (style->normal) drawSpriteIn(*pass, r, style->normal.get(), {1, 1, 1, 1});
    drawTextIn(*pass, r, text, style->fontSize > 0 ? style->fontSize : kDefaultFontSize, style->textColor,
               style->alignment, style->wordWrap);
  } else {
    drawTextIn(*pass, r, text, kDefaultFontSize, {1, 1, 1, 1}, ui::TextAnchor::UpperLeft, true);
  }
  pass->transformSince(v0);
}

void setMatrix(const Mat4& m) {
  if (GuiPass* pass = GuiPass::active()) pass->setMatrix(m);
}

const Mat4& matrix() {
  GuiPass* pass = GuiPass::active();
  return pass ? pass->matrix() : identity();
}

Vec2 screenSize() {
  GuiPass* pass = GuiPass::active();
  // The size is zero without a pass, so a caller that divides by it must check first.
  return pass ? pass->screen() : Vec2(0);
}

}  // namespace nm::gui

namespace nm {

std::string FieldCodec<gui::Style>::read(gui::Style& s, const Json& j, LoadContext* ctx) {
  if (!j.is_object()) return "expected a style object, got " + jsonTypeName(j);
  // Starting from defaults means that keys absent from the JSON don't keep older values. On an
  // error the style stays partly filled.
  s = gui::Style{};
  for (auto& [k, v] : j.items()) {
    std::string e;
    if (k == "normal") {
      e = FieldCodec<Asset<ui::Sprite>>::read(s.normal, v, ctx);
    } else if (k == "pressed") {
      e = FieldCodec<Asset<ui::Sprite>>::read(s.pressed, v, ctx);
    } else if (k == "fontSize") {
      e = FieldCodec<float>::read(s.fontSize, v, ctx);
    } else if (k == "textColor") {
      e = FieldCodec<Color>::read(s.textColor, v, ctx);
    } else if (k == "alignment") {
      e = FieldCodec<ui::TextAnchor>::read(s.alignment, v, ctx);
      // drawText splits the anchor into row and column by threes, so a 9 would give row 3, which
      // it has no placement for.
      if (e.empty() && (static_cast<int>(s.alignment) < 0 || static_cast<int>(s.alignment) > 8))
        e = "expected 0..8 (upper left .. lower right)";
    } else if (k == "wordWrap") {
      e = FieldCodec<bool>::read(s.wordWrap, v, ctx);
    } else {
      e = "unknown style entry";
    }
    if (!e.empty()) return "/" + k + ": " + e;
  }
  return {};
}

// Writes the same keys that read() accepts; a new one must be added there too, or reading reports
// it as unknown.
Json FieldCodec<gui::Style>::write(const gui::Style& s) {
  return Json{{"normal", FieldCodec<Asset<ui::Sprite>>::write(s.normal)},
              {"pressed", FieldCodec<Asset<ui::Sprite>>::write(s.pressed)},
              {"fontSize", s.fontSize},
              {"textColor", FieldCodec<Color>::write(s.textColor)},
              {"alignment", static_cast<int>(s.alignment)},
              {"wordWrap", s.wordWrap}};
}

}  // namespace nm
