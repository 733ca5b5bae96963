/*
 * Turns shapes and texts into ImGui draw-list vertices. Text takes two steps: layoutText splits it
 * into byte ranges with measured widths, then drawText aligns each line in the rectangle and draws
 * any effect beneath the glyphs. Filled shapes arrive as ready triangles and are written straight
 * into the draw list's buffers.
 */
#include "platform/ui/draw.h"

#include <imgui.h>

#include <cfloat>
#include <cmath>

#include "platform/ui/fonts.h"

namespace nm::ui {

unsigned toImColor(const Color& c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a)); }

Color multiply(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

void drawTriangles(ImDrawList* dl, const std::vector<FillVertex>& tris, void* texture, unsigned color) {
  if (!dl || tris.empty()) return;
  // The texture must be set before space is reserved, because PrimReserve adds the indices to the
  // current draw command. Without a texture, the uv of the font atlas's white pixel gives the
  // plain color, which needs that atlas to be the bound texture.
  if (texture) dl->PushTextureID(texture);
  const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
  const int n = static_cast<int>(tris.size());
  dl->PrimReserve(n, n);
  for (const FillVertex& v : tris) {
    // The index is written first, since PrimWriteVtx moves _VtxCurrentIdx on to the next vertex.
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(dl->_VtxCurrentIdx));
    // Sprite uvs count from the image's top row; the texture holds that row at v = 1.
    dl->PrimWriteVtx(ImVec2(v.pos.x, v.pos.y), texture ? ImVec2(v.uv.x, 1.0f - v.uv.y) : white, color);
  }
  if (texture) dl->PopTextureID();
}

void drawRect(ImDrawList* dl, const Rect& r, unsigned color, float rounding) {
  if (!dl) return;
  dl->AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.x + r.width, r.y + r.height), color, rounding);
}

void layoutText(ImFont* font, float px, std::string_view text, float width, bool wrap, std::vector<TextLine>& lines) {
  lines.clear();
  const char* const base = text.data();
  const char* s = base;
  const char* const end = base + text.size();
  const float scale = px / font->FontSize;
  for (;;) {
    const char* nl = s;
    while (nl < end && *nl != '\n') ++nl;
    const char* lineStart = s;
    // Runs at least once per segment between newlines, so an empty segment still gives a line of
    // width 0: an "a" followed by a newline yields two lines.
    do {
      const char* brk = nl;
      if (wrap && width > 0) {
        brk = font->CalcWordWrapPositionA(scale, lineStart, nl, width);
        if (brk == lineStart && lineStart < nl) ++brk;  // a word wider than the box still advances
      }
      // Trailing spaces and carriage returns are left out of the width, so they don't shift
      // centered or right-aligned text.
      const char* lineEnd = brk;
      while (lineEnd > lineStart && (lineEnd[-1] == ' ' || lineEnd[-1] == '\r')) --lineEnd;
      const float w = font->CalcTextSizeA(px, FLT_MAX, 0, lineStart, lineEnd).x;
      lines.push_back({static_cast<size_t>(lineStart - base), static_cast<size_t>(lineEnd - base), w});
      lineStart = brk;
      while (lineStart < nl && *lineStart == ' ') ++lineStart;
    } while (lineStart < nl);
    if (nl == end) break;
    s = nl + 1;
  }
}

void drawText(ImDrawList* dl, const Rect& r, std::string_view text, const TextStyle& st) {
  if (!dl || text.empty() || st.pixelSize <= 0) return;
  ImFont* font = st.font ? st.font : fontFor(st.pixelSize);
  static thread_local std::vector<TextLine> lines;
  layoutText(font, st.pixelSize, text, r.width, st.wrap, lines);
  const float lineHeight = st.pixelSize;
  const float blockHeight = lineHeight * static_cast<float>(lines.size());
  // The anchor counts 0 to 8 in rows of three: 5 gives row 1 and column 2, the middle right. A
  // block taller than the rectangle overflows it: three 14 px lines centered in 20 px start 11 px
  // above its top.
  const int a = static_cast<int>(st.alignment);
  const int row = a / 3, col = a % 3;
  float y = r.y;
  if (row == 1) y = r.y + (r.height - blockHeight) * 0.5f;
  if (row == 2) y = r.y + r.height - blockHeight;
  static constexpr Vec2 kOutline[] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {0, -1}, {0, 1}, {-1, 0}, {1, 0}};
  for (const TextLine& l : lines) {
    float x = r.x;
    if (col == 1) x = r.x + (r.width - l.width) * 0.5f;
    if (col == 2) x = r.x + r.width - l.width;
    // Whole pixels keep the glyphs sharp.
    const ImVec2 p(std::floor(x + 0.5f), std::floor(y + 0.5f));
    const char* b = text.data() + l.begin;
    const char* e = text.data() + l.end;
    if (st.effect == TextEffect::Shadow) {
      dl->AddText(font, st.pixelSize, ImVec2(p.x + st.effectOffset.x, p.y + st.effectOffset.y), st.effectColor, b, e);
    } else if (st.effect == TextEffect::Outline) {
      for (const Vec2& o : kOutline)
        dl->AddText(font, st.pixelSize, ImVec2(p.x + o.x * st.effectOffset.x, p.y + o.y * st.effectOffset.y),
                    st.effectColor, b, e);
    }
    dl->AddText(font, st.pixelSize, p, st.color, b, e);
    y += lineHeight;
  }
}

}  // namespace nm::ui
