// Low-poly car bodies: a lower body and a glass cabin lofted from side outlines, bevelled at the
// shoulders, with window frames, lights, grille, bumpers and dark wheel arches.
#include <algorithm>
#include <cmath>

#include "platform/render/mesh.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/procedural_parts.h"

namespace nm {

namespace {

enum Slot { Paint = 0, Glass = 1, Trim = 2, HeadLight = 3, TailLight = 4 };

// Outlines in fractions of length (z, from -0.5 rear to 0.5 front) and height (y, 0 ground to
// 1 roof), clockwise as seen from the right: up the rear, over the top, down the front, back
// along the bottom. The cabin outline's last edge (its base) is hidden in the body.
struct Shape {
  std::vector<Vec2> body;
  std::vector<Vec2> cabin;
  float cabinBase, cabinRoof;  // half-widths as fractions of the width
  float wheelZ, wheelD;        // wheel centres at +-wheelZ x length; diameter as a fraction of height
  float lightY0, lightY1;      // head and tail light band (fractions of height)
  float window;                // side window size inside the cabin outline
  bool cover;                  // a pickup's bed cover
};

const Shape& shape(int variant) {
  static const Shape shapes[] = {
      // 0 sedan
      {{{-0.50f, 0.20f}, {-0.50f, 0.45f}, {-0.47f, 0.55f}, {-0.30f, 0.57f}, {0.26f, 0.55f}, {0.45f, 0.50f},
        {0.50f, 0.42f}, {0.50f, 0.22f}, {0.44f, 0.14f}, {-0.44f, 0.14f}},
       {{-0.31f, 0.555f}, {-0.17f, 0.92f}, {0.06f, 0.93f}, {0.28f, 0.545f}},
       0.46f, 0.38f, 0.32f, 0.44f, 0.36f, 0.44f, 0.84f, false},
      // 1 hatchback
      {{{-0.50f, 0.20f}, {-0.50f, 0.50f}, {-0.47f, 0.56f}, {0.24f, 0.55f}, {0.45f, 0.50f}, {0.50f, 0.42f},
        {0.50f, 0.22f}, {0.44f, 0.14f}, {-0.44f, 0.14f}},
       {{-0.47f, 0.555f}, {-0.37f, 0.93f}, {0.04f, 0.95f}, {0.27f, 0.545f}},
       0.46f, 0.38f, 0.31f, 0.42f, 0.38f, 0.46f, 0.84f, false},
      // 2 SUV
      {{{-0.50f, 0.24f}, {-0.50f, 0.55f}, {-0.48f, 0.58f}, {0.30f, 0.58f}, {0.46f, 0.55f}, {0.50f, 0.48f},
        {0.50f, 0.26f}, {0.45f, 0.18f}, {-0.45f, 0.18f}},
       {{-0.48f, 0.575f}, {-0.45f, 0.97f}, {0.12f, 0.98f}, {0.30f, 0.575f}},
       0.47f, 0.42f, 0.32f, 0.40f, 0.42f, 0.50f, 0.82f, false},
      // 3 sports car
      {{{-0.50f, 0.22f}, {-0.50f, 0.52f}, {-0.45f, 0.60f}, {-0.12f, 0.62f}, {0.40f, 0.46f}, {0.50f, 0.36f},
        {0.50f, 0.20f}, {0.44f, 0.12f}, {-0.44f, 0.12f}},
       {{-0.27f, 0.605f}, {-0.10f, 0.94f}, {0.06f, 0.94f}, {0.27f, 0.51f}},
       0.44f, 0.34f, 0.31f, 0.50f, 0.30f, 0.38f, 0.86f, false},
      // 4 pickup
      {{{-0.50f, 0.22f}, {-0.50f, 0.58f}, {0.25f, 0.58f}, {0.45f, 0.55f}, {0.50f, 0.46f}, {0.50f, 0.24f},
        {0.44f, 0.15f}, {-0.44f, 0.15f}},
       {{-0.13f, 0.575f}, {-0.11f, 0.96f}, {0.08f, 0.96f}, {0.25f, 0.575f}},
       0.47f, 0.42f, 0.33f, 0.40f, 0.42f, 0.50f, 0.80f, true},
      // 5 van
      {{{-0.50f, 0.20f}, {-0.50f, 0.50f}, {0.30f, 0.50f}, {0.46f, 0.46f}, {0.50f, 0.40f}, {0.50f, 0.22f},
        {0.45f, 0.14f}, {-0.45f, 0.14f}},
       {{-0.50f, 0.495f}, {-0.49f, 0.98f}, {0.16f, 0.98f}, {0.38f, 0.495f}},
       0.48f, 0.45f, 0.34f, 0.32f, 0.33f, 0.41f, 0.78f, false},
      // 6 bus
      {{{-0.50f, 0.12f}, {-0.50f, 0.40f}, {0.50f, 0.40f}, {0.50f, 0.12f}, {0.47f, 0.07f}, {-0.47f, 0.07f}},
       {{-0.50f, 0.395f}, {-0.50f, 0.97f}, {0.49f, 0.97f}, {0.50f, 0.395f}},
       0.49f, 0.48f, 0.36f, 0.28f, 0.16f, 0.22f, 0.90f, false},
      // 7 truck cab
      {{{-0.50f, 0.20f}, {-0.50f, 0.48f}, {0.50f, 0.48f}, {0.50f, 0.22f}, {0.46f, 0.12f}, {-0.46f, 0.12f}},
       {{0.04f, 0.475f}, {0.05f, 0.98f}, {0.43f, 0.98f}, {0.50f, 0.475f}},
       0.49f, 0.46f, 0.36f, 0.32f, 0.25f, 0.32f, 0.74f, false},
  };
  const int n = static_cast<int>(sizeof(shapes) / sizeof(shapes[0]));
  return shapes[((variant % n) + n) % n];
}

// Scales an outline to metres.
std::vector<Vec2> scaled(const std::vector<Vec2>& o, float length, float height) {
  std::vector<Vec2> r;
  for (const Vec2& p : o) r.push_back({p.x * length, p.y * height});
  return r;
}

}  // namespace

void carWheelPositions(int variant, Vec3 size, Vec3 out[4], float& wheelDiameter) {
  const Shape& s = shape(variant);
  wheelDiameter = s.wheelD * size.y;
  const float r = wheelDiameter * 0.5f;
  const float x = size.x * 0.5f - wheelDiameter * 0.28f;
  const float z = s.wheelZ * size.z;
  out[0] = {-x, r, z};
  out[1] = {x, r, z};
  out[2] = {-x, r, -z};
  out[3] = {x, r, -z};
}

std::shared_ptr<Mesh> makeCarBody(const MeshParams& p) {
  const Shape& s = shape(p.variant);
  const float L = p.size.z, W = p.size.x, H = p.size.y;
  MeshBuilder b(5);

  // Lower body: full width at the waist, bevelled toward the shoulders and the sill.
  const auto body = scaled(s.body, L, H);
  std::vector<float> bodyW;
  std::vector<int> bodyBands;
  for (size_t i = 0; i < s.body.size(); ++i) {
    const float y = s.body[i].y;
    const float bevel = y > 0.45f ? 0.05f : (y < 0.16f ? 0.05f : 0.0f);
    bodyW.push_back(W * (0.5f - bevel));
    const Vec2 a = s.body[i], c = s.body[(i + 1) % s.body.size()];
    // The underside (the edge running rearwards along the bottom) is dark.
    bodyBands.push_back(a.x > c.x && std::max(a.y, c.y) < 0.2f ? Trim : Paint);
  }
  b.slot(Paint);
  b.loft(body, bodyW, bodyBands, Paint);

  // Cabin: rear window, roof, windscreen; pillars are paint, side windows glass.
  const auto cabin = scaled(s.cabin, L, H);
  std::vector<float> cabinW;
  for (const Vec2& q : s.cabin) cabinW.push_back(W * (q.y > 0.7f ? s.cabinRoof : s.cabinBase));
  b.loft(cabin, cabinW, {Glass, Paint, Glass, Trim}, Paint);
  {
    Vec2 mid(0);
    float midW = 0;
    for (size_t i = 0; i < cabin.size(); ++i) {
      mid += cabin[i];
      midW += cabinW[i];
    }
    mid /= static_cast<float>(cabin.size());
    midW /= static_cast<float>(cabin.size());
    b.slot(Glass);
    for (int side = -1; side <= 1; side += 2) {
      Vec3 win[8];
      const int n = static_cast<int>(cabin.size());
      for (int i = 0; i < n; ++i) {
        // Window corners part-way from the centre to the outline, just proud of the side.
        const int k = side > 0 ? i : n - 1 - i;
        const Vec2 q = mid + (cabin[k] - mid) * s.window;
        const float hw = midW + (cabinW[k] - midW) * s.window + 0.012f;
        win[i] = Vec3(side * hw, q.y, q.x);
      }
      b.poly(win, n);
    }
  }

  // Lights, grille and bumpers on the front and rear faces.
  const float front = L * 0.5f + 0.006f, rear = -L * 0.5f - 0.006f;
  const float ly0 = s.lightY0 * H, ly1 = s.lightY1 * H;
  const float lx0 = W * 0.22f, lx1 = W * 0.44f;
  b.slot(HeadLight);
  b.quad({lx1, ly0, front}, {lx1, ly1, front}, {lx0, ly1, front}, {lx0, ly0, front});
  b.quad({-lx0, ly0, front}, {-lx0, ly1, front}, {-lx1, ly1, front}, {-lx1, ly0, front});
  b.slot(TailLight);
  b.quad({-lx1, ly0, rear}, {-lx1, ly1, rear}, {-lx0, ly1, rear}, {-lx0, ly0, rear});
  b.quad({lx0, ly0, rear}, {lx0, ly1, rear}, {lx1, ly1, rear}, {lx1, ly0, rear});
  b.slot(Trim);
  const float gy0 = std::max(s.body.back().y * H + 0.05f, ly0 - 0.16f * H), gy1 = ly1 - 0.02f * H;
  b.quad({W * 0.18f, gy0, front}, {W * 0.18f, gy1, front}, {-W * 0.18f, gy1, front}, {-W * 0.18f, gy0, front});
  const float by = (s.body.back().y + 0.07f) * H;
  b.box({0, by, L * 0.5f - 0.03f}, {W * 0.49f, 0.05f * H, 0.06f});
  b.box({0, by, -L * 0.5f + 0.03f}, {W * 0.49f, 0.05f * H, 0.06f});
  if (s.cover) {
    const float y = 0.585f * H;
    b.quad({-W * 0.44f, y, -0.48f * L}, {-W * 0.44f, y, -0.15f * L}, {W * 0.44f, y, -0.15f * L},
           {W * 0.44f, y, -0.48f * L});
  }

  // Wheel arches: dark half-discs on both sides above each wheel.
  Vec3 wheels[4];
  float d = 0;
  carWheelPositions(p.variant, p.size, wheels, d);
  const float ar = d * 0.5f * 1.16f;
  for (int w = 0; w < 4; ++w) {
    const float side = wheels[w].x > 0 ? 1.0f : -1.0f;
    const float x = side * (W * 0.5f + 0.004f);
    const Vec3 c(x, wheels[w].y, wheels[w].z);
    Vec3 arch[9];
    for (int i = 0; i <= 8; ++i) {
      // From the rear over the top to the front, seen from the right.
      const float a = -1.5707963f + 3.1415926f * i / 8.0f;
      arch[side > 0 ? i : 8 - i] = c + Vec3(0, std::cos(a) * ar, std::sin(a) * ar);
    }
    const float bottom = std::max(0.0f, s.body.back().y * H - 0.02f);
    for (auto& q : arch) q.y = std::max(q.y, bottom);
    b.poly(arch, 9);
  }
  return b.finish();
}

}  // namespace nm
