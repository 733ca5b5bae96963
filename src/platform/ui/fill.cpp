/*
 * Cuts a rectangle down to its filled part and appends the result as triangles. Straight fills
 * become one smaller quad, while a partial radial fill becomes a fan around the centre, split
 * where the sweep passes a corner. Texture coordinates come from a point's place in the full
 * rectangle, so the image is cropped and not squeezed.
 */
#include "platform/ui/fill.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace nm::ui {
namespace {

constexpr float kTau = 6.28318530718f;

FillVertex at(const Rect& r, const Rect& uv, Vec2 p) {
  const Vec2 t((p.x - r.x) / std::max(r.width, 1e-6f), (p.y - r.y) / std::max(r.height, 1e-6f));
  return {p, {uv.x + t.x * uv.width, uv.y + t.y * uv.height}};
}

void quad(const Rect& r, const Rect& uv, Vec2 a, Vec2 b, std::vector<FillVertex>& out) {
  const FillVertex v[4] = {at(r, uv, a), at(r, uv, {b.x, a.y}), at(r, uv, b), at(r, uv, {a.x, b.y})};
  out.insert(out.end(), {v[0], v[1], v[2], v[0], v[2], v[3]});
}

// The direction at angle `a` measured clockwise on screen from straight up.
Vec2 direction(float a) { return {std::sin(a), -std::cos(a)}; }

// Where a ray from the centre meets the rectangle's border.
Vec2 border(const Rect& r, Vec2 c, Vec2 d) {
  // Takes the nearer of the two sides the ray could hit: in a 100 by 50 rectangle a 45 degree ray
  // ends 25 from the centre on both axes. A component near zero is skipped to avoid dividing by
  // it.
  const float hx = r.width * 0.5f, hy = r.height * 0.5f;
  float t = 1e30f;
  if (std::fabs(d.x) > 1e-7f) t = std::min(t, hx / std::fabs(d.x));
  if (std::fabs(d.y) > 1e-7f) t = std::min(t, hy / std::fabs(d.y));
  return c + d * t;
}

}  // namespace

void fillTriangles(const Rect& r, const Rect& uv, FillMethod method, int origin, bool clockwise, float amount,
                   std::vector<FillVertex>& out) {
  const float f = method == FillMethod::None ? 1.0f : clamp01(amount);
  if (f <= 0 || r.width <= 0 || r.height <= 0) return;
  const Vec2 lo(r.x, r.y), hi(r.x + r.width, r.y + r.height);
  switch (method) {
    case FillMethod::None:
      quad(r, uv, lo, hi, out);
      return;
    case FillMethod::Horizontal:
      if (origin == 1) {
        quad(r, uv, {hi.x - r.width * f, lo.y}, hi, out);
      } else {
        quad(r, uv, lo, {lo.x + r.width * f, hi.y}, out);
      }
      return;
    case FillMethod::Vertical:
      if (origin == 1) {
        quad(r, uv, lo, {hi.x, lo.y + r.height * f}, out);
      } else {
        quad(r, uv, {lo.x, hi.y - r.height * f}, hi, out);
      }
      return;
    case FillMethod::Radial:
      break;
  }
  if (f >= 1) {
    quad(r, uv, lo, hi, out);
    return;
  }
  // The sweep in angles measured clockwise from up: origin top, right, bottom, left.
  const float start = static_cast<float>(std::clamp(origin, 0, 3)) * (kTau / 4);
  const float sweep = f * kTau;
  const Vec2 c = (lo + hi) * 0.5f;
  // Corners crossed by the sweep, as distances along it.
  std::array<float, 6> stops{};
  size_t n = 0;
  stops[n++] = 0;
  const Vec2 corners[4] = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
  for (const Vec2& k : corners) {
    const Vec2 d = k - c;
    const float a = std::atan2(d.x, -d.y);  // clockwise from up
    float along = clockwise ? a - start : start - a;
    // Two turns are added to keep the value positive for fmod, since the difference can be as low
    // as -1.25 turns.
    along = std::fmod(along + 2 * kTau, kTau);
    if (along > 0 && along < sweep) stops[n++] = along;
  }
  stops[n++] = sweep;
  for (size_t i = 1; i < n; ++i)  // at most six stops: insertion sort
    for (size_t j = i; j > 0 && stops[j] < stops[j - 1]; --j) std::swap(stops[j], stops[j - 1]);
  auto point = [&](float along) { return border(r, c, direction(clockwise ? start + along : start - along)); };
  for (size_t i = 0; i + 1 < n; ++i) {
    out.push_back(at(r, uv, c));
    out.push_back(at(r, uv, point(stops[i])));
    out.push_back(at(r, uv, point(stops[i + 1])));
  }
}

// Takes absolute values, because an anticlockwise sweep winds its triangles the other way.
// Overlapping triangles count twice.
float trianglesArea(const std::vector<FillVertex>& t) {
  float area = 0;
  for (size_t i = 0; i + 2 < t.size(); i += 3) {
    const Vec2 a = t[i + 1].pos - t[i].pos, b = t[i + 2].pos - t[i].pos;
    area += std::fabs(a.x * b.y - a.y * b.x) * 0.5f;
  }
  return area;
}

}  // namespace nm::ui
