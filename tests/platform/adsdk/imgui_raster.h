/*
 * Takes the indices of each draw command three at a time and fills the triangles they form,
 * interpolating texture position and colour between the corners. All commands sample the one
 * texture passed in, whatever texture they name, and user callbacks are skipped. Commands are
 * painted in list order, which matters because later triangles blend over earlier ones. Vertex
 * positions are used directly as pixels of the image, with no display offset or scale applied.
 */
#pragma once
// Paints Dear ImGui draw data into an RGBA image on the CPU, so tests can look at what a draw
// function produced without a GPU. Nearest texel sampling, plain "over" blending.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <imgui.h>

namespace nm::test {

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // rows top to bottom
  // Starts as transparent black. The cast comes first so that the product is worked out in size_t
  // and not in int.
  Image(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}
  const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// `font` must hold fontW * fontH texels of four bytes each, in RGBA order.
inline void rasterise(const ImDrawData& data, const unsigned char* font, int fontW, int fontH, Image& out) {
  // Gives twice the signed area of the triangle a, b, (x, y); the sign tells on which side of the
  // line a-b the point lies.
  auto edge = [](const ImVec2& a, const ImVec2& b, float x, float y) {
    return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
  };
  for (int l = 0; l < data.CmdListsCount; ++l) {
    const ImDrawList& list = *data.CmdLists[l];
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      if (cmd.UserCallback) continue;
      for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
        const ImDrawVert* v[3];
        for (int k = 0; k < 3; ++k) v[k] = &list.VtxBuffer[cmd.VtxOffset + list.IdxBuffer[cmd.IdxOffset + i + k]];
        const float area = edge(v[0]->pos, v[1]->pos, v[2]->pos.x, v[2]->pos.y);
        // Triangles with no area cover nothing, and the weights below divide by it.
        if (std::fabs(area) < 1e-8f) continue;
        // The box is cut to the image, so no pixel index falls outside it. It only narrows the
        // search: the weights decide which pixels are painted.
        const int x0 = std::max<int>(static_cast<int>(std::floor(std::min({v[0]->pos.x, v[1]->pos.x, v[2]->pos.x, cmd.ClipRect.z}))), std::max(0, static_cast<int>(cmd.ClipRect.x)));
        const int x1 = std::min<int>(static_cast<int>(std::ceil(std::max({v[0]->pos.x, v[1]->pos.x, v[2]->pos.x}))), std::min(out.width - 1, static_cast<int>(cmd.ClipRect.z)));
        const int y0 = std::max<int>(static_cast<int>(std::floor(std::min({v[0]->pos.y, v[1]->pos.y, v[2]->pos.y, cmd.ClipRect.w}))), std::max(0, static_cast<int>(cmd.ClipRect.y)));
        const int y1 = std::min<int>(static_cast<int>(std::ceil(std::max({v[0]->pos.y, v[1]->pos.y, v[2]->pos.y}))), std::min(out.height - 1, static_cast<int>(cmd.ClipRect.w)));
        for (int y = y0; y <= y1; ++y)
          for (int x = x0; x <= x1; ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            // Dividing by the signed area makes the weights positive inside for either winding.
            // For corners (0,0), (4,0), (0,4) and pixel (1,1), sampled at (1.5,1.5), the area is
            // 16 and the weights are 4/16, 6/16 and 6/16.
            float w0 = edge(v[1]->pos, v[2]->pos, px, py) / area;
            float w1 = edge(v[2]->pos, v[0]->pos, px, py) / area;
            float w2 = 1 - w0 - w1;
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            const float u = w0 * v[0]->uv.x + w1 * v[1]->uv.x + w2 * v[2]->uv.x;
            const float t = w0 * v[0]->uv.y + w1 * v[1]->uv.y + w2 * v[2]->uv.y;
            // A coordinate of exactly 1 would give fontW, one past the last texel, hence the
            // clamp.
            const int tx = std::clamp(static_cast<int>(u * static_cast<float>(fontW)), 0, fontW - 1);
            const int ty = std::clamp(static_cast<int>(t * static_cast<float>(fontH)), 0, fontH - 1);
            const unsigned char* tex = &font[(static_cast<size_t>(ty) * fontW + tx) * 4];
            float src[4];
            for (int c = 0; c < 4; ++c) {
              // Red is in the lowest byte of a packed colour, so channel c lines up with byte c of
              // the texel.
              const float a = static_cast<float>((v[0]->col >> (8 * c)) & 0xff), b = static_cast<float>((v[1]->col >> (8 * c)) & 0xff),
                          d = static_cast<float>((v[2]->col >> (8 * c)) & 0xff);
              src[c] = (w0 * a + w1 * b + w2 * d) / 255.0f * static_cast<float>(tex[c]) / 255.0f;
            }
            uint8_t* dst = &out.rgba[(static_cast<size_t>(y) * out.width + x) * 4];
            for (int c = 0; c < 3; ++c)
              dst[c] = static_cast<uint8_t>(std::lround(src[c] * 255 * src[3] + dst[c] * (1 - src[3])));
            // White at alpha 128 with an opaque white texel over an empty pixel gives 128 in all
            // four channels.
            dst[3] = static_cast<uint8_t>(std::lround(255 * (src[3] + dst[3] / 255.0f * (1 - src[3]))));
          }
      }
    }
  }
}

}  // namespace nm::test
