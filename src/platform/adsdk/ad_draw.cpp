/*
 * Paints one frame of an ad from back to front, using nothing but draw-list shapes and text.
 * drawAd covers the screen, chooses the track or the car picture by the creative's kind, then lays
 * the panel, texts, button, badge and countdown over it. Later calls cover earlier ones, so the
 * order of the calls is the stacking order. Positions come from adLayout and most sizes scale with
 * its unit. Movement is worked out from the view's elapsed time and nothing is kept between
 * frames, so the same view, size and font give the same picture.
 */
#include "platform/adsdk/ad_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <imgui.h>

#include "platform/adsdk/ad_layout.h"
#include "platform/adsdk/ad_screen.h"

namespace nm {

namespace {

constexpr float kPi = 3.14159265f;

ImVec2 im(Vec2 v) { return {v.x, v.y}; }

ImU32 withAlpha(ImU32 c, float a) {
  const auto alpha = static_cast<ImU32>(std::clamp(a, 0.0f, 1.0f) * static_cast<float>((c >> 24) & 0xff));
  return (c & 0x00ffffffu) | (alpha << 24);
}

// Blends two packed colours channel by channel; t = 0 gives a.
ImU32 mix(ImU32 a, ImU32 b, float t) {
  ImU32 out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float x = static_cast<float>((a >> shift) & 0xff), y = static_cast<float>((b >> shift) & 0xff);
    // Alpha is blended like the other three channels, so two opaque colours stay opaque. With t
    // clamped the result lies between x and y and cannot spill into the next byte: x = 200, y = 0,
    // t = 0.45 gives 110.
    out |= static_cast<ImU32>(std::lround(x + (y - x) * std::clamp(t, 0.0f, 1.0f))) << shift;
  }
  return out;
}

// Maps car-space points (x 0..1 rear to front, y 0..1 ground to roof) into a box on screen.
struct CarFrame {
  ImVec2 origin;  // screen point of car-space (0, 0)
  float length, height;
  // y is subtracted because screen y grows downward. With length 400 and height 136, the point
  // (0.5, 1) lands 200 pixels right of the origin and 136 above it.
  ImVec2 operator()(float x, float y) const { return {origin.x + x * length, origin.y - y * height}; }
};

// Takes its points in car space. `pts` may hold at most 16 of them, the size of `out`, and they
// must go round a convex outline in order, since the fill is made for convex shapes only.
void poly(ImDrawList* dl, const CarFrame& f, std::initializer_list<ImVec2> pts, ImU32 colour) {
  ImVec2 out[16];
  int n = 0;
  for (const ImVec2& p : pts) out[n++] = f(p.x, p.y);
  dl->AddConvexPolyFilled(out, n, colour);
}

void ellipse(ImDrawList* dl, ImVec2 c, float rx, float ry, ImU32 colour) {
  ImVec2 pts[32];
  for (int i = 0; i < 32; ++i) {
    // The 32 steps stop one short of the full circle, because the filled polygon closes itself
    // from the last point to the first.
    const float a = static_cast<float>(i) / 32.0f * 2 * kPi;
    pts[i] = {c.x + std::cos(a) * rx, c.y + std::sin(a) * ry};
  }
  dl->AddConvexPolyFilled(pts, 32, colour);
}

// Discs go from large to small, each leaving a ring of the one before: for r = 50 the arch reaches
// 56, the tyre 50, the rim 31 and the hub 9. The spokes end at 0.58 r, inside the rim's 0.62 r,
// and the hub hides where they meet.
void wheel(ImDrawList* dl, ImVec2 c, float r, ImU32 trim, float spin) {
  dl->AddCircleFilled(c, r * 1.12f, trim, 32);                    // arch
  dl->AddCircleFilled(c, r, IM_COL32(18, 18, 20, 255), 32);        // tyre
  dl->AddCircleFilled(c, r * 0.62f, IM_COL32(176, 182, 190, 255), 32);  // rim
  for (int i = 0; i < 5; ++i) {                                    // spokes
    const float a = spin + static_cast<float>(i) * 2 * kPi / 5;
    dl->AddLine(c, {c.x + std::cos(a) * r * 0.58f, c.y + std::sin(a) * r * 0.58f}, IM_COL32(90, 96, 104, 255),
                std::max(1.5f, r * 0.12f));
  }
  dl->AddCircleFilled(c, r * 0.18f, IM_COL32(60, 64, 70, 255), 16);  // hub
}

// The car in profile, facing right, standing on the line y = ground.
void drawCar(ImDrawList* dl, const AdCreative& c, ImVec2 groundCentre, float length, float elapsed) {
  // All heights follow from the length, so the car keeps its proportions at any size: a length of
  // 640 gives a height of about 218.
  const float height = length * 0.34f;
  const CarFrame f{{groundCentre.x - length * 0.5f, groundCentre.y}, length, height};
  const ImU32 paint = c.paint, dark = mix(c.paint, IM_COL32(0, 0, 0, 255), 0.45f);
  const ImU32 light = mix(c.paint, IM_COL32(255, 255, 255, 255), 0.35f);
  const ImU32 glass = IM_COL32(28, 44, 70, 255), glassHi = IM_COL32(120, 160, 210, 255);

  ellipse(dl, f(0.5f, 0.0f), length * 0.56f, height * 0.10f, IM_COL32(0, 0, 0, 110));  // shadow

  // Cabin first, so the body's shoulder line overlaps its foot.
  switch (c.body) {
    // The panes stop at x 0.49 and resume at 0.52, so the dark cabin shows between them as a
    // pillar. Its foot at y 0.50 lies under the top edge of the hull, which is about 0.53 at x
    // 0.22, so the paint drawn later hides it.
    case CarBody::Coupe:
      poly(dl, f, {{0.22f, 0.50f}, {0.38f, 0.80f}, {0.58f, 0.82f}, {0.76f, 0.50f}}, dark);
      poly(dl, f, {{0.27f, 0.52f}, {0.40f, 0.75f}, {0.49f, 0.76f}, {0.49f, 0.52f}}, glass);
      poly(dl, f, {{0.52f, 0.52f}, {0.52f, 0.76f}, {0.57f, 0.76f}, {0.70f, 0.52f}}, glass);
      break;
    case CarBody::Sedan:
      poly(dl, f, {{0.16f, 0.52f}, {0.30f, 0.88f}, {0.62f, 0.90f}, {0.78f, 0.52f}}, dark);
      poly(dl, f, {{0.21f, 0.54f}, {0.32f, 0.82f}, {0.45f, 0.83f}, {0.45f, 0.54f}}, glass);
      poly(dl, f, {{0.48f, 0.54f}, {0.48f, 0.83f}, {0.60f, 0.84f}, {0.72f, 0.54f}}, glass);
      break;
    // The cabin sits further forward and has a single pane. The bed side is a separate slab that
    // ends at x 0.44, just short of the cabin's foot at 0.46.
    case CarBody::Pickup:
      poly(dl, f, {{0.46f, 0.52f}, {0.50f, 0.95f}, {0.70f, 0.96f}, {0.80f, 0.52f}}, dark);
      poly(dl, f, {{0.52f, 0.56f}, {0.54f, 0.89f}, {0.68f, 0.90f}, {0.75f, 0.56f}}, glass);
      poly(dl, f, {{0.02f, 0.50f}, {0.02f, 0.66f}, {0.44f, 0.66f}, {0.44f, 0.50f}}, dark);  // bed side
      break;
  }
  // A streak of sky on the glass.
  const float sx = c.body == CarBody::Pickup ? 0.60f : 0.40f;
  // For the pickup the streak starts at 0.60, within its pane of 0.54 to 0.68; at 0.40 it would
  // miss the cabin altogether.
  poly(dl, f, {{sx, 0.58f}, {sx + 0.04f, 0.74f}, {sx + 0.07f, 0.74f}, {sx + 0.03f, 0.58f}}, withAlpha(glassHi, 0.55f));

  // The body: one convex hull from the rear bumper to the nose.
  poly(dl, f, {{0.00f, 0.40f}, {0.10f, 0.54f}, {0.80f, 0.50f}, {0.99f, 0.36f}, {1.00f, 0.18f}, {0.97f, 0.10f},
               {0.03f, 0.10f}},
       paint);
  // Lower sill, darker, and a light shoulder line.
  poly(dl, f, {{0.03f, 0.10f}, {0.02f, 0.20f}, {0.99f, 0.20f}, {0.97f, 0.10f}}, dark);
  // Comes after the hull because it lies on top of it; drawn earlier it would vanish under the
  // paint.
  poly(dl, f, {{0.06f, 0.45f}, {0.12f, 0.50f}, {0.80f, 0.47f}, {0.84f, 0.43f}}, light);
  // Lamps: head at the nose, tail at the rear.
  poly(dl, f, {{0.93f, 0.30f}, {0.99f, 0.34f}, {0.995f, 0.27f}, {0.94f, 0.26f}}, IM_COL32(255, 246, 200, 255));
  poly(dl, f, {{0.00f, 0.30f}, {0.00f, 0.38f}, {0.04f, 0.40f}, {0.04f, 0.31f}}, IM_COL32(220, 20, 30, 255));
  // Door line and handle.
  dl->AddLine(f(0.50f, 0.20f), f(0.50f, 0.49f), withAlpha(dark, 0.9f), std::max(1.0f, length * 0.004f));
  poly(dl, f, {{0.40f, 0.42f}, {0.40f, 0.44f}, {0.45f, 0.44f}, {0.45f, 0.42f}}, dark);

  const float r = height * 0.24f;
  // Nine radians a second, about 1.4 turns. With y pointing down, a growing angle turns clockwise
  // on screen, which suits a car facing right.
  const float spin = elapsed * 9.0f;
  for (float x : {0.20f, 0.80f}) {
    const ImVec2 p = f(x, 0.0f);
    // The centre is raised by one radius so that the tyre just touches the ground line.
    wheel(dl, {p.x, p.y - r}, r, c.trim, spin);
  }
}

// The car seen from behind, driving away up the road; `width` across, standing on `groundCentre`.
void drawCarFromBehind(ImDrawList* dl, const AdCreative& c, ImVec2 g, float width) {
  const float h = width * 0.62f, half = width * 0.5f;
  const ImU32 paint = c.paint, dark = mix(c.paint, IM_COL32(0, 0, 0, 255), 0.45f);
  const ImU32 light = mix(c.paint, IM_COL32(255, 255, 255, 255), 0.30f);
  // Here x runs from -1 to 1 across the car and y from 0 at the ground to 1 at the top. For a
  // width of 300, P(-1, 1) is 150 pixels left of `g` and 186 above it.
  auto P = [&](float x, float y) { return ImVec2{g.x + x * half, g.y - y * h}; };
  auto quad = [&](ImVec2 a, ImVec2 b, ImVec2 cc, ImVec2 d, ImU32 col) {
    const ImVec2 q[4] = {a, b, cc, d};
    dl->AddConvexPolyFilled(q, 4, col);
  };
  ellipse(dl, P(0, 0.0f), half * 1.15f, h * 0.07f, IM_COL32(0, 0, 0, 120));
  // Tyres under the body's corners.
  for (float side : {-1.0f, 1.0f})
    dl->AddRectFilled(P(side > 0 ? 0.62f : -0.92f, 0.24f), P(side > 0 ? 0.92f : -0.62f, 0.0f), IM_COL32(18, 18, 20, 255),
                      width * 0.02f);
  // Cabin: narrower at the roof, rear window inside it.
  quad(P(-0.78f, 0.56f), P(-0.56f, 0.95f), P(0.56f, 0.95f), P(0.78f, 0.56f), dark);
  // The pane is inset on all sides, so the dark cabin drawn before it remains as a frame.
  quad(P(-0.68f, 0.60f), P(-0.50f, 0.90f), P(0.50f, 0.90f), P(0.68f, 0.60f), IM_COL32(28, 44, 70, 255));
  quad(P(-0.30f, 0.62f), P(-0.18f, 0.88f), P(-0.08f, 0.88f), P(-0.20f, 0.62f), IM_COL32(120, 160, 210, 120));
  // Body, bumper, lamps and plate.
  quad(P(-1.0f, 0.18f), P(-0.96f, 0.58f), P(0.96f, 0.58f), P(1.0f, 0.18f), paint);
  quad(P(-0.94f, 0.52f), P(-0.92f, 0.58f), P(0.92f, 0.58f), P(0.94f, 0.52f), light);
  quad(P(-1.0f, 0.12f), P(-1.0f, 0.22f), P(1.0f, 0.22f), P(1.0f, 0.12f), dark);
  for (float side : {-1.0f, 1.0f}) {
    // Multiplying by `side` mirrors one set of numbers to both lamps. The bright strip uses 0.98
    // of the outer edge and 1.05 of the inner one, about 0.90 and 0.59, so it stays inside the
    // lamp's 0.92 to 0.56.
    const float a = side * 0.92f, b = side * 0.56f;
    quad(P(a, 0.34f), P(a, 0.48f), P(b, 0.48f), P(b, 0.36f), IM_COL32(230, 24, 36, 255));
    quad(P(a * 0.98f, 0.44f), P(a * 0.98f, 0.47f), P(b * 1.05f, 0.47f), P(b * 1.05f, 0.44f), IM_COL32(255, 140, 140, 255));
  }
  // AddRectFilled takes the upper left corner first, hence the larger y of 0.38 before 0.25.
  dl->AddRectFilled(P(-0.22f, 0.38f), P(0.22f, 0.25f), IM_COL32(235, 235, 225, 255), width * 0.01f);
}

// Sky, sun, hills and the road, filling `art`.
void drawBackdrop(ImDrawList* dl, const AdCreative& c, const Rect& art, float u, float elapsed, bool track) {
  const ImVec2 a{art.x, art.y}, b{art.x + art.width, art.y + art.height};
  // The track picture has the higher horizon, which leaves half of the art for the road; the car
  // picture keeps about a third for the floor.
  const float horizon = art.y + art.height * (track ? 0.50f : 0.66f);
  dl->AddRectFilledMultiColor(a, {b.x, horizon}, c.skyTop, c.skyTop, c.skyBottom, c.skyBottom);
  // Sun with a soft glow.
  const ImVec2 sun{art.x + art.width * 0.72f, horizon - art.height * 0.14f};
  // The discs have radii of 112, 94, 76 and 58 units, each nearly transparent. They overlap more
  // toward the middle, so the glow grows stronger near the sun.
  for (int i = 4; i >= 1; --i)
    dl->AddCircleFilled(sun, 40 * u * (1 + 0.45f * i), IM_COL32(255, 214, 150, 22), 48);
  dl->AddCircleFilled(sun, 40 * u, IM_COL32(255, 236, 190, 255), 48);
  // Two ranges of hills.
  const ImU32 far = mix(c.skyBottom, c.skyTop, 0.55f), near = mix(c.skyTop, IM_COL32(0, 0, 0, 255), 0.35f);
  // Hills start 0.26 of the width apart but span 0.40, so neighbours overlap. The row runs from
  // -0.1 to 1.34, past both edges of the picture.
  for (int i = 0; i < 5; ++i) {
    const float x = art.x + art.width * (static_cast<float>(i) * 0.26f - 0.1f);
    const ImVec2 hill[3] = {{x, horizon}, {x + art.width * 0.18f, horizon - art.height * 0.16f},
                            {x + art.width * 0.40f, horizon}};
    dl->AddConvexPolyFilled(hill, 3, far);
  }
  // The nearer row peaks at 0.09 of the art height against 0.16 for the far one, so the far peaks
  // stay visible above it. It must be drawn second to stand in front.
  for (int i = 0; i < 4; ++i) {
    const float x = art.x + art.width * (static_cast<float>(i) * 0.34f - 0.2f);
    const ImVec2 hill[3] = {{x, horizon}, {x + art.width * 0.22f, horizon - art.height * 0.09f},
                            {x + art.width * 0.46f, horizon}};
    dl->AddConvexPolyFilled(hill, 3, near);
  }
  // The ground.
  const ImU32 ground = IM_COL32(34, 36, 42, 255);
  // The corner colours go upper left, upper right, lower right, lower left: a quarter of sky
  // colour at the horizon fades into plain ground at the bottom.
  dl->AddRectFilledMultiColor({a.x, horizon}, b, mix(ground, c.skyBottom, 0.25f), mix(ground, c.skyBottom, 0.25f),
                              ground, ground);
  const float mid = art.x + art.width * 0.5f;
  if (track) {
    // The highway running to the horizon, its dashes moving toward the viewer.
    const ImVec2 road[4] = {{mid - art.width * 0.02f, horizon}, {mid + art.width * 0.02f, horizon},
                            {mid + art.width * 0.62f, b.y}, {mid - art.width * 0.62f, b.y}};
    dl->AddConvexPolyFilled(road, 4, IM_COL32(58, 60, 66, 255));
    for (int side = -1; side <= 1; side += 2) {
      // The edge lines end at 0.58 of the width while the road reaches 0.62, leaving a strip of
      // road outside them.
      dl->AddLine({mid + side * art.width * 0.02f, horizon}, {mid + side * art.width * 0.58f, b.y},
                  IM_COL32(235, 235, 225, 255), 3 * u);
    }
    // The phase moves the dashes by one slot and then wraps. At the wrap dash i stands where dash
    // i + 1 stood a moment before, so the loop shows no jump; this happens 1.6 times a second.
    const float phase = std::fmod(elapsed * 1.6f, 1.0f);
    for (int i = 0; i < 8; ++i) {
      // Perspective: depth t in 0..1 from the horizon, spaced so dashes look evenly spaced.
      const float t0 = std::pow((static_cast<float>(i) + phase) / 8.0f, 2.0f);
      // A dash fills 0.45 of its slot. With phase 0, dash 4 runs from (4 / 8)² = 0.25 to (4.45 /
      // 8)² = 0.31 of the way down, while dash 0 begins right at the horizon.
      const float t1 = std::pow((static_cast<float>(i) + phase + 0.45f) / 8.0f, 2.0f);
      // The last dash can pass the bottom, as t1 reaches about 1.12 when the phase nears 1, so its
      // lower end is held at the edge of the picture.
      const float y0 = horizon + (b.y - horizon) * t0, y1 = horizon + (b.y - horizon) * std::min(t1, 1.0f);
      // Half-widths grow with depth, from 1 unit at the horizon to 9 at the bottom edge.
      const float w0 = (1 + 8 * t0) * u, w1 = (1 + 8 * t1) * u;
      const ImVec2 dash[4] = {{mid - w0, y0}, {mid + w0, y0}, {mid + w1, y1}, {mid - w1, y1}};
      dl->AddConvexPolyFilled(dash, 4, IM_COL32(250, 210, 60, 255));
    }
  } else {
    // A showroom floor with speed streaks.
    for (int i = 0; i < 6; ++i) {
      // The six lines lie between 0.15 and 0.85 of the floor's depth, so none touches the horizon
      // or the panel below.
      const float y = horizon + (b.y - horizon) * (0.15f + 0.14f * static_cast<float>(i));
      const float len = art.width * (0.12f + 0.05f * static_cast<float>(i % 3));
      const float x = std::fmod(art.x + art.width * (0.9f - 0.23f * static_cast<float>(i)) - elapsed * 400 * u,
                                art.width + len);
      dl->AddLine({art.x + x, y}, {art.x + x + len, y}, IM_COL32(255, 255, 255, 40), 2 * u);
    }
  }
}

void text(ImDrawList* dl, ImFont* font, float size, ImVec2 at, ImU32 colour, const char* s) {
  dl->AddText(font, size, {at.x + size * 0.05f, at.y + size * 0.06f}, IM_COL32(0, 0, 0, 160), s);
  dl->AddText(font, size, at, colour, s);
}

// The largest size up to `size` at which `s` fits in `width` pixels.
float fitted(ImFont* font, float size, float width, const char* s) {
  // Text width grows in proportion to its size, so one measurement is enough: 700 pixels wide at
  // size 56 with 500 available gives 40. Text that already fits is never enlarged, and the test
  // for w > 0 keeps the division valid for an empty string.
  const float w = font->CalcTextSizeA(size, 1e9f, 0, s).x;
  return w > width && w > 0 ? size * width / w : size;
}

void drawCountdownOrClose(ImDrawList* dl, ImFont* font, const AdView& v, const AdLayout& l) {
  const Rect& r = l.closeButton;
  const ImVec2 c{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
  const float radius = r.width * 0.5f;
  dl->AddCircleFilled(c, radius, IM_COL32(0, 0, 0, 170), 40);
  // While closing is allowed the cross takes the place of the ring and digits, so the early return
  // leaves nothing else to draw.
  if (v.canClose) {
    dl->AddCircle(c, radius - 1, IM_COL32(255, 255, 255, 220), 40, 2.0f);
    const float k = radius * 0.38f, t = std::max(2.0f, radius * 0.12f);
    dl->AddLine({c.x - k, c.y - k}, {c.x + k, c.y + k}, IM_COL32(255, 255, 255, 255), t);
    dl->AddLine({c.x - k, c.y + k}, {c.x + k, c.y - k}, IM_COL32(255, 255, 255, 255), t);
    return;
  }
  // A ring that empties as the countdown runs.
  const float total = v.format == AdFormat::Rewarded ? AdScreen::kRewardedCountdown : AdScreen::kInterstitialCloseAfter;
  // The clamp keeps the arc between nothing and a full circle if the time left falls outside the
  // range for this format.
  const float share = std::clamp(v.secondsLeft / total, 0.0f, 1.0f);
  // The arc starts at the top, -pi / 2, and runs clockwise, so a share of 0.25 leaves only the
  // stretch from the top to the right. The radius is drawn in to keep the stroke on the dark disc.
  dl->PathArcTo(c, radius - 4 * l.unit, -kPi / 2, -kPi / 2 + share * 2 * kPi, 40);
  dl->PathStroke(IM_COL32(255, 200, 40, 255), 0, std::max(2.0f, 4 * l.unit));
  char digits[8];
  // Rounding up shows 1 while 0.2 seconds remain, so 0 appears only when the time is over. A
  // number too long for the buffer would be cut short, not written past its end.
  std::snprintf(digits, sizeof digits, "%d", static_cast<int>(std::ceil(v.secondsLeft)));
  const float size = radius * 0.9f;
  const ImVec2 ts = font->CalcTextSizeA(size, 1e9f, 0, digits);
  dl->AddText(font, size, {c.x - ts.x * 0.5f, c.y - ts.y * 0.5f}, IM_COL32(255, 255, 255, 255), digits);
}

}  // namespace

void drawAd(const AdView& v, ImDrawList* dl, float w, float h) {
  if (!v.unit || !dl) return;
  const AdCreative& c = v.unit->creative;
  const AdLayout l = adLayout({w, h});
  const float u = l.unit;
  ImFont* font = ImGui::GetFont();

  dl->AddRectFilled({0, 0}, {w, h}, IM_COL32(12, 13, 18, 255));  // the ad covers the game entirely
  const bool track = c.kind == AdCreative::Kind::Track;
  drawBackdrop(dl, c, l.art, u, v.elapsed, track);
  if (track) {
    // The cap in units governs wide screens: at 1280 x 720 the unit is 1 and 30% of the width
    // would be 384, so 300 wins. On a 400 x 720 screen the share wins with 120.
    const float width = std::min(l.art.width * 0.30f, 300 * u);
    drawCarFromBehind(dl, c, {l.art.x + l.art.width * 0.5f, l.art.y + l.art.height * 0.92f}, width);
  } else {
    const float length = std::min(l.art.width * 0.78f, 640 * u);
    drawCar(dl, c, {l.art.x + l.art.width * 0.47f, l.art.y + l.art.height * 0.86f}, length, v.elapsed);
  }

  // The lower panel: a band of the paint colour under the picture.
  dl->AddRectFilledMultiColor({0, l.art.y + l.art.height}, {w, h}, mix(c.paint, IM_COL32(12, 13, 18, 255), 0.6f),
                              mix(c.paint, IM_COL32(12, 13, 18, 255), 0.6f), IM_COL32(12, 13, 18, 255),
                              IM_COL32(12, 13, 18, 255));
  // Straddles the seam by 3 units on either side, so it has to come after both the picture and the
  // panel.
  dl->AddRectFilled({0, l.art.y + l.art.height - 3 * u}, {w, l.art.y + l.art.height + 3 * u}, c.paint);

  // The left inset is taken off twice to leave the same room on the right, and long texts shrink
  // to fit instead of wrapping.
  const float textWidth = w - l.headline.x * 2;
  text(dl, font, fitted(font, l.headlineSize, textWidth, c.headline.c_str()), im(l.headline), IM_COL32(255, 255, 255, 255),
       c.headline.c_str());
  if (!c.tagline.empty())
    text(dl, font, fitted(font, l.taglineSize, textWidth, c.tagline.c_str()), im(l.tagline), IM_COL32(220, 224, 232, 255),
         c.tagline.c_str());

  // Call to action: a pill in the paint colour that gently pulses.
  const Rect& b = l.callToAction;
  // Maps the sine to 0..1, one beat in about 1.6 seconds. Only the colour changes, by up to 15%
  // toward white; the pill keeps the rectangle that hit-testing shares.
  const float pulse = 0.5f + 0.5f * std::sin(v.elapsed * 4.0f);
  const ImU32 fill = mix(c.paint, IM_COL32(255, 255, 255, 255), 0.15f * pulse);
  dl->AddRectFilled({b.x, b.y + 5 * u}, {b.x + b.width, b.y + b.height + 5 * u}, IM_COL32(0, 0, 0, 120), b.height * 0.5f);
  dl->AddRectFilled({b.x, b.y}, {b.x + b.width, b.y + b.height}, fill, b.height * 0.5f);
  const char* cta = c.callToAction.c_str();
  // One button height is taken off the width so the label stays clear of the round ends, each half
  // a height deep: 460 by 72 leaves 388.
  const float ctaSize = fitted(font, l.buttonTextSize, b.width - b.height, cta);
  const ImVec2 ctaExtent = font->CalcTextSizeA(ctaSize, 1e9f, 0, cta);
  text(dl, font, ctaSize, {b.x + (b.width - ctaExtent.x) * 0.5f, b.y + (b.height - ctaExtent.y) * 0.5f},
       IM_COL32(255, 255, 255, 255), cta);

  // The "Ad" mark, and for rewarded ads what the countdown is for.
  const float badge = 22 * u;
  const ImVec2 badgeExtent = font->CalcTextSizeA(badge, 1e9f, 0, "Ad");
  // The box is measured from the text plus 14 by 6 units of padding; the offset of 7 by 3 below is
  // half of that and centres the mark.
  dl->AddRectFilled(im(l.badge), {l.badge.x + badgeExtent.x + 14 * u, l.badge.y + badgeExtent.y + 6 * u},
                    IM_COL32(250, 200, 40, 255), 4 * u);
  dl->AddText(font, badge, {l.badge.x + 7 * u, l.badge.y + 3 * u}, IM_COL32(20, 20, 20, 255), "Ad");
  if (v.format == AdFormat::Rewarded) {
    char line[48];
    if (v.rewardGranted)
      std::snprintf(line, sizeof line, "Reward earned");
    else
      std::snprintf(line, sizeof line, "Reward in %d s", static_cast<int>(std::ceil(v.secondsLeft)));
    const float size = 24 * u;
    const ImVec2 e = font->CalcTextSizeA(size, 1e9f, 0, line);
    const Rect& r = l.closeButton;
    // Subtracting the measured width aligns the line to the right, so it always ends 12 units
    // before the button, whatever its length.
    text(dl, font, size, {r.x - e.x - 12 * u, r.y + (r.height - e.y) * 0.5f}, IM_COL32(255, 255, 255, 255), line);
  }
  drawCountdownOrClose(dl, font, v, l);
}

}  // namespace nm
