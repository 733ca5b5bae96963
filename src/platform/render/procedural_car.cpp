// Low-poly car bodies lofted through cross-sections along the car. Each section is a half ring
// (underside, sill, skirt, crease, shoulder, belt, roof edge, roof centre) whose heights follow
// the variant's deck and roof lines and rise into wheel arches over the wheels; the sections are
// joined by flat facets and the ends closed. Glass, lights, grille, plates, mirrors and spoilers
// are laid just proud of the hull.
#include <algorithm>
#include <array>
#include <cmath>

#include "platform/render/mesh.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/procedural_parts.h"

namespace nm {

namespace {

enum Slot { Paint = 0, Glass = 1, Trim = 2, HeadLight = 3, TailLight = 4, LampGlow = 5 };
enum class Lamps { Wide, Tall, Slim, Square };

// Lines in fractions of length (z, -0.5 rear to 0.5 front) and height (y, 0 ground to 1 roof).
struct Shape {
  std::vector<Vec2> deck;      // bonnet, belt and boot line, rear to front
  float cabinRear, cabinFront; // where the cabin leaves and meets the deck
  std::vector<Vec2> roof;      // roof points between them, rear to front
  float roofHalf;              // roof edge half-width as a fraction of the half-width
  float floor, sill, waist;    // underside, sill and body crease heights
  float bumperRear, bumperFront; // heights the lower edge rises to at the ends
  float windowRear, windowFront, bPillar; // side glass span; bPillar < -1 for none
  float wheelZ, wheelD;        // wheel centres at +-wheelZ x length; diameter as a fraction of height
  Lamps head, tail;
  bool wing;                   // a rear wing on the boot
  bool roofSpoiler;            // a lip over the rear window
};

const Shape& shape(int variant) {
  static const Shape shapes[] = {
      // 0 sedan: three boxes, a long boot.
      {{{-0.50f, 0.50f}, {-0.47f, 0.575f}, {-0.30f, 0.59f}, {0.24f, 0.585f}, {0.44f, 0.54f}, {0.50f, 0.47f}},
       -0.29f, 0.25f, {{-0.15f, 0.975f}, {0.07f, 0.98f}}, 0.74f,
       0.16f, 0.19f, 0.45f, 0.25f, 0.22f, -0.22f, 0.22f, -0.04f, 0.32f, 0.44f,
       Lamps::Wide, Lamps::Wide, false, false},
      // 1 hatchback: a short tail with a steep hatch.
      {{{-0.50f, 0.52f}, {-0.47f, 0.575f}, {0.22f, 0.575f}, {0.44f, 0.53f}, {0.50f, 0.46f}},
       -0.465f, 0.23f, {{-0.43f, 0.95f}, {0.02f, 0.975f}}, 0.76f,
       0.16f, 0.19f, 0.45f, 0.26f, 0.22f, -0.38f, 0.20f, -0.09f, 0.31f, 0.42f,
       Lamps::Square, Lamps::Tall, false, true},
      // 2 SUV
      {{{-0.50f, 0.58f}, {-0.48f, 0.61f}, {0.30f, 0.61f}, {0.46f, 0.57f}, {0.50f, 0.50f}},
       -0.475f, 0.31f, {{-0.45f, 0.97f}, {0.12f, 0.98f}}, 0.80f,
       0.20f, 0.24f, 0.48f, 0.30f, 0.28f, -0.42f, 0.28f, -0.10f, 0.32f, 0.40f,
       Lamps::Square, Lamps::Tall, false, true},
      // 3 sports car: a low wedge, a fastback and fenders standing over the bonnet.
      {{{-0.50f, 0.52f}, {-0.47f, 0.62f}, {-0.22f, 0.63f}, {0.20f, 0.60f}, {0.40f, 0.55f}, {0.50f, 0.42f}},
       -0.23f, 0.20f, {{-0.08f, 0.94f}, {0.02f, 0.94f}}, 0.66f,
       0.12f, 0.15f, 0.50f, 0.24f, 0.17f, -0.17f, 0.17f, -2.0f, 0.31f, 0.50f,
       Lamps::Slim, Lamps::Slim, true, false},
      // 4 pickup: a cab and a covered bed.
      {{{-0.50f, 0.56f}, {-0.48f, 0.59f}, {0.25f, 0.59f}, {0.45f, 0.56f}, {0.50f, 0.48f}},
       -0.14f, 0.25f, {{-0.12f, 0.96f}, {0.08f, 0.96f}}, 0.82f,
       0.18f, 0.23f, 0.46f, 0.28f, 0.26f, -0.10f, 0.22f, -2.0f, 0.33f, 0.40f,
       Lamps::Square, Lamps::Tall, false, false},
      // 5 van
      {{{-0.50f, 0.50f}, {0.30f, 0.50f}, {0.46f, 0.47f}, {0.50f, 0.42f}},
       -0.495f, 0.38f, {{-0.49f, 0.98f}, {0.16f, 0.98f}}, 0.88f,
       0.15f, 0.18f, 0.36f, 0.22f, 0.20f, -0.40f, 0.33f, 0.05f, 0.34f, 0.32f,
       Lamps::Square, Lamps::Tall, false, false},
      // 6 bus
      {{{-0.50f, 0.40f}, {0.50f, 0.40f}},
       -0.495f, 0.495f, {{-0.49f, 0.97f}, {0.485f, 0.97f}}, 0.94f,
       0.08f, 0.10f, 0.26f, 0.12f, 0.12f, -0.45f, 0.44f, -2.0f, 0.36f, 0.28f,
       Lamps::Square, Lamps::Tall, false, false},
      // 7 truck cab
      {{{-0.50f, 0.48f}, {0.50f, 0.48f}},
       0.04f, 0.495f, {{0.05f, 0.98f}, {0.43f, 0.98f}}, 0.92f,
       0.14f, 0.18f, 0.34f, 0.20f, 0.20f, 0.08f, 0.42f, -2.0f, 0.36f, 0.32f,
       Lamps::Square, Lamps::Tall, false, false},
  };
  const int n = static_cast<int>(sizeof(shapes) / sizeof(shapes[0]));
  return shapes[((variant % n) + n) % n];
}

// Piecewise-linear height of a line at z (clamped at its ends).
float along(const std::vector<Vec2>& line, float z) {
  if (z <= line.front().x) return line.front().y;
  for (size_t i = 1; i < line.size(); ++i)
    if (z <= line[i].x) {
      const float t = (z - line[i - 1].x) / std::max(1e-6f, line[i].x - line[i - 1].x);
      return line[i - 1].y + (line[i].y - line[i - 1].y) * t;
    }
  return line.back().y;
}

constexpr int kRing = 9;  // points per half ring, underside centre to roof centre

// Builds rings and the faces between them for one car.
class CarHull {
 public:
  CarHull(const Shape& s, Vec3 size) : s_(s), L_(size.z), H_(size.y), hw_(size.x * 0.5f) {}

  void setWheels(const Vec3 wheels[4], float diameter) {
    for (int i = 0; i < 4; ++i) wheels_[i] = wheels[i];
    wheelR_ = diameter * 0.5f;
    archR_ = wheelR_ * 1.18f;
    inner_ = std::max(0.05f, std::abs(wheels[0].x) - diameter * 0.25f - 0.03f);
  }

  float deck(float z) const { return along(s_.deck, z / L_) * H_; }
  // Cabin height above the deck at z (0 outside the cabin).
  float cabin(float z) const {
    const float f = z / L_;
    if (f <= s_.cabinRear || f >= s_.cabinFront) return 0;
    std::vector<Vec2> line;
    line.push_back({s_.cabinRear, along(s_.deck, s_.cabinRear)});
    line.insert(line.end(), s_.roof.begin(), s_.roof.end());
    line.push_back({s_.cabinFront, along(s_.deck, s_.cabinFront)});
    return std::max(0.0f, along(line, f) - along(s_.deck, f)) * H_;
  }
  // How far an end overhang has run at z: 0 at the wheel arch, 1 at the bumper face.
  float overhang(float z) const {
    const float rearArch = -s_.wheelZ * L_ - archR_, frontArch = s_.wheelZ * L_ + archR_;
    if (z < rearArch) return std::min(1.0f, (rearArch - z) / std::max(0.01f, rearArch + L_ * 0.5f));
    if (z > frontArch) return std::min(1.0f, (z - frontArch) / std::max(0.01f, L_ * 0.5f - frontArch));
    return 0;
  }
  // Lower edge height at z: the sill, rising over the arches and toward the bumpers; `arch` is
  // set to 1 over a wheel.
  float lowerEdge(float z, float& arch) const {
    arch = 0;
    for (float wz : {wheels_[0].z, wheels_[2].z}) {
      const float dz = z - wz;
      if (std::abs(dz) <= archR_ + 1e-4f) {
        arch = 1;
        return std::max(s_.sill * H_, wheelR_ + std::sqrt(std::max(0.0f, archR_ * archR_ - dz * dz)));
      }
    }
    const float t = overhang(z);
    const float end = z < 0 ? s_.bumperRear : s_.bumperFront;
    return (s_.sill + (end - s_.sill) * t) * H_;
  }

  // The right half ring at z, points in (x, y).
  void ring(float z, Vec2 out[kRing]) const {
    float arch = 0;
    const float edge = lowerEdge(z, arch);
    const float t = overhang(z);
    const float endT = std::max(0.0f, (std::abs(z) - (L_ * 0.5f - 0.07f)) / 0.07f);  // corner rounding
    const float kLow = (1 - 0.15f * t) * (1 - 0.05f * endT);
    const float kMid = 1 - 0.04f * t * t - 0.05f * endT;
    const float kUp = 1 - 0.05f * t * t - 0.07f * endT;
    const float dk = deck(z), c = cabin(z);
    const float lip = (arch > 0 ? 0.03f : 0.06f) * H_;
    const float floor = s_.floor * H_ + std::max(0.0f, edge - s_.floor * H_) * t * 0.85f;
    out[0] = {0, floor};
    out[1] = {std::min(inner_, hw_ * 0.8f) * kLow, std::max(edge, floor)};
    out[2] = {hw_ * 0.92f * kLow, edge};
    out[3] = {hw_ * 0.955f * kLow, edge + lip};
    out[4] = {hw_ * kMid, std::max(s_.waist * H_, out[3].y + 0.03f * H_)};
    out[5] = {hw_ * 0.965f * kUp, std::max(dk - 0.035f * H_, out[4].y + 0.012f * H_)};
    out[6] = {hw_ * 0.9f * kUp, std::max(dk, out[5].y + 0.01f * H_)};
    out[7] = {hw_ * s_.roofHalf * kUp, dk + std::max(c - 0.02f * H_, 0.012f * H_)};
    out[8] = {0, dk + std::max(c, 0.022f * H_)};
    if (c > 0.03f * H_) out[7].y = std::max(out[7].y, out[6].y + 0.01f * H_);
  }

  // Stations along z: every line's corners, the arch samples and the rounded ends. A coarse hull
  // (for a car seen small) samples each arch and cabin slope more sparsely; an outline (for a
  // car a few pixels long) also runs straight from the arches to the bumper faces.
  std::vector<float> stations(Detail detail = Detail::Full) const {
    const bool coarse = detail != Detail::Full, outline = detail == Detail::Outline;
    std::vector<float> z;
    for (const Vec2& p : s_.deck) z.push_back(p.x * L_);
    z.push_back(s_.cabinRear * L_);
    z.push_back(s_.cabinFront * L_);
    for (const Vec2& p : s_.roof) z.push_back(p.x * L_);
    // Over the windscreen and rear window slopes the roof edge climbs while the shoulder below it
    // stays level, so each band there twists; short steps keep its two triangles in one plane
    // rather than one of them tipping up toward the sky and flashing in the light.
    for (const auto& [z0, z1] : {std::pair{s_.cabinRear, s_.roof.front().x}, std::pair{s_.roof.back().x, s_.cabinFront}})
      for (int i = coarse ? 3 : 1; i < 6; i += coarse ? 6 : 1) z.push_back((z0 + (z1 - z0) * i / 6.0f) * L_);
    const int archSteps = coarse ? 2 : 8;
    for (float wz : {wheels_[0].z, wheels_[2].z})
      for (int i = 0; i <= archSteps; ++i) z.push_back(wz - archR_ * std::cos(3.1415926f * i / archSteps));
    const float rearArch = -s_.wheelZ * L_ - archR_, frontArch = s_.wheelZ * L_ + archR_;
    const std::vector<float> overhangSteps = outline ? std::vector<float>{}
                                             : coarse ? std::vector<float>{0.5f}
                                                      : std::vector<float>{0.35f, 0.7f};
    for (float f : overhangSteps) {
      z.push_back(rearArch + (-L_ * 0.5f - rearArch) * f);
      z.push_back(frontArch + (L_ * 0.5f - frontArch) * f);
    }
    if (!outline) {
      z.push_back(-L_ * 0.5f + 0.07f);
      z.push_back(L_ * 0.5f - 0.07f);
    }
    for (float& v : z) v = std::clamp(v, -L_ * 0.5f, L_ * 0.5f);
    z.push_back(-L_ * 0.5f);
    z.push_back(L_ * 0.5f);
    std::sort(z.begin(), z.end());
    std::vector<float> out;
    for (float v : z)
      if (out.empty() || v - out.back() > 0.015f) out.push_back(v);
    if (out.back() < L_ * 0.5f) out.back() = L_ * 0.5f;
    return out;
  }

  const Shape& s_;
  float L_, H_, hw_;
  Vec3 wheels_[4];
  float wheelR_ = 0.3f, archR_ = 0.35f, inner_ = 0.5f;
};

// Newell normal of a triangle in the builder's convention (outward for its corner order).
Vec3 facing(Vec3 a, Vec3 b, Vec3 c) {
  Vec3 n(0);
  const Vec3 p[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    const Vec3 u = p[i], v = p[(i + 1) % 3];
    n += Vec3((u.y - v.y) * (u.z + v.z), (u.z - v.z) * (u.x + v.x), (u.x - v.x) * (u.y + v.y));
  }
  return n;
}

// A triangle turned to face along `out`; slivers are dropped.
void tri(MeshBuilder& b, Vec3 a, Vec3 p, Vec3 q, Vec3 out) {
  const Vec3 n = facing(a, p, q);
  if (glm::length(n) < 1e-7f) return;
  if (glm::dot(n, out) >= 0) b.tri(a, p, q);
  else b.tri(a, q, p);
}

// A quad (corners in order around it) split into two triangles facing along `out`.
void quad(MeshBuilder& b, Vec3 a, Vec3 p, Vec3 q, Vec3 d, Vec3 out) {
  tri(b, a, p, q, out);
  tri(b, a, q, d, out);
}

Vec3 mirrored(Vec3 v) { return {-v.x, v.y, v.z}; }

// Both sides of a face given for the right side.
void quadBoth(MeshBuilder& b, Vec3 a, Vec3 p, Vec3 q, Vec3 d, Vec3 out) {
  quad(b, a, p, q, d, out);
  quad(b, mirrored(a), mirrored(p), mirrored(q), mirrored(d), mirrored(out));
}

// A flat rectangle on an end face (z = const), facing +z or -z; x0 < x1, y0 < y1; mirrored
// unless it straddles the centre.
void endPanel(MeshBuilder& b, float z, float x0, float x1, float y0, float y1, float dir, bool mirror) {
  const Vec3 out(0, 0, dir);
  quad(b, {x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}, out);
  if (mirror) quad(b, {-x0, y0, z}, {-x1, y0, z}, {-x1, y1, z}, {-x0, y1, z}, out);
}

// An outward-facing box (corner-independent winding).
void block(MeshBuilder& b, Vec3 c, Vec3 h) {
  const Vec3 p[8] = {c + Vec3(-h.x, -h.y, -h.z), c + Vec3(h.x, -h.y, -h.z), c + Vec3(h.x, -h.y, h.z),
                     c + Vec3(-h.x, -h.y, h.z),  c + Vec3(-h.x, h.y, -h.z), c + Vec3(h.x, h.y, -h.z),
                     c + Vec3(h.x, h.y, h.z),    c + Vec3(-h.x, h.y, h.z)};
  quad(b, p[0], p[1], p[5], p[4], {0, 0, -1});
  quad(b, p[3], p[2], p[6], p[7], {0, 0, 1});
  quad(b, p[0], p[3], p[7], p[4], {-1, 0, 0});
  quad(b, p[1], p[2], p[6], p[5], {1, 0, 0});
  quad(b, p[4], p[5], p[6], p[7], {0, 1, 0});
  quad(b, p[0], p[1], p[2], p[3], {0, -1, 0});
}

Vec3 at(const Vec2& r, float z) { return {r.x, r.y, z}; }

// The half ring the hull actually passes through at z: the bands run straight between stations,
// so between two stations this blends their rings rather than evaluating the lines at z (which
// bend there, and would put glass laid at z inside the paint).
void surfaceRing(const CarHull& h, const std::vector<float>& zs, float z, Vec2 out[kRing]) {
  const auto hi = std::lower_bound(zs.begin(), zs.end(), z);
  if (hi == zs.begin() || hi == zs.end() || *hi == z) {
    h.ring(std::clamp(z, zs.front(), zs.back()), out);
    return;
  }
  const float za = *(hi - 1), zb = *hi;
  Vec2 ra[kRing], rb[kRing];
  h.ring(za, ra);
  h.ring(zb, rb);
  const float t = (z - za) / (zb - za);
  for (int j = 0; j < kRing; ++j) out[j] = ra[j] + (rb[j] - ra[j]) * t;
}

// Shell faces are wound by where they sit in the shell, never by a guessed outward direction:
// the rings run from the underside centre round the right flank to the roof centre, so a band
// taken in ring order from the rear station to the front one faces out on the right and the
// mirrored band runs the other way. A guess goes wrong where the shell turns under itself (the
// inside of a wheel arch faces down and in) and shows the inside of the body there. Faces
// pinched to nothing are left out.
void shellTri(MeshBuilder& b, Vec3 a, Vec3 p, Vec3 q, bool reversed) {
  if (glm::length(facing(a, p, q)) < 1e-6f) return;
  if (reversed) b.tri(a, q, p);
  else b.tri(a, p, q);
}

// A quad out of its plane is split along whichever diagonal folds it less.
void shellQuad(MeshBuilder& b, Vec3 a, Vec3 p, Vec3 q, Vec3 d, bool reversed) {
  auto unit = [](Vec3 n) { return glm::length(n) < 1e-9f ? n : glm::normalize(n); };
  const float viaAQ = glm::dot(unit(facing(a, p, q)), unit(facing(a, q, d)));
  const float viaPD = glm::dot(unit(facing(p, q, d)), unit(facing(p, d, a)));
  if (viaPD > viaAQ + 1e-4f) {
    shellTri(b, p, q, d, reversed);
    shellTri(b, p, d, a, reversed);
  } else {
    shellTri(b, a, p, q, reversed);
    shellTri(b, a, q, d, reversed);
  }
}

// Triangles covering a simple polygon given anticlockwise, by cutting off ears; each comes out
// anticlockwise too. Corners on a straight run are cut off with their ear.
std::vector<std::array<int, 3>> earClip(const std::vector<Vec2>& poly) {
  std::vector<int> left(poly.size());
  for (size_t i = 0; i < poly.size(); ++i) left[i] = static_cast<int>(i);
  auto cross = [](Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
  std::vector<std::array<int, 3>> out;
  while (left.size() > 3) {
    const size_t n = left.size();
    size_t ear = n;
    for (size_t i = 0; i < n && ear == n; ++i) {
      const int a = left[(i + n - 1) % n], c = left[i], d = left[(i + 1) % n];
      if (cross(poly[a], poly[c], poly[d]) < 0) continue;  // a reflex corner
      bool empty = true;
      for (int k : left) {
        if (k == a || k == c || k == d || poly[k] == poly[a] || poly[k] == poly[c] || poly[k] == poly[d]) continue;
        if (cross(poly[a], poly[c], poly[k]) >= 0 && cross(poly[c], poly[d], poly[k]) >= 0 &&
            cross(poly[d], poly[a], poly[k]) >= 0) {
          empty = false;
          break;
        }
      }
      if (empty) ear = i;
    }
    if (ear == n) ear = 0;  // not simple after all: cut anyway rather than loop
    out.push_back({left[(ear + n - 1) % n], left[ear], left[(ear + 1) % n]});
    left.erase(left.begin() + static_cast<long>(ear));
  }
  if (left.size() == 3) out.push_back({left[0], left[1], left[2]});
  return out;
}

// The hull: bands between neighbouring rings and the two end caps. `underside`: the two bands
// under the floor and the sills, which face the road (an outline leaves them out: nothing above
// the road sees them, and the sun's side of the car casts its shadow).
void buildHull(MeshBuilder& b, const CarHull& h, const std::vector<float>& zs, bool underside = true) {
  static const int bandSlot[kRing - 1] = {Trim, Trim, Trim, Paint, Paint, Paint, Paint, Paint};
  Vec2 r0[kRing], r1[kRing];
  for (size_t i = 0; i + 1 < zs.size(); ++i) {
    const float za = zs[i], zb = zs[i + 1];
    h.ring(za, r0);
    h.ring(zb, r1);
    for (int j = underside ? 0 : 2; j < kRing - 1; ++j) {
      const Vec3 a = at(r0[j], za), p = at(r0[j + 1], za), q = at(r1[j + 1], zb), d = at(r1[j], zb);
      b.slot(bandSlot[j]);
      shellQuad(b, a, p, q, d, false);
      shellQuad(b, mirrored(a), mirrored(p), mirrored(q), mirrored(d), true);
    }
  }
  // Ends: the whole ring, both halves, cut into triangles. A fan from the middle would fold back
  // wherever the outline is not convex from there (fenders standing over a low nose).
  for (int e = 0; e < 2; ++e) {
    const float z = e == 0 ? zs.front() : zs.back();
    Vec2 r[kRing];
    h.ring(z, r);
    std::vector<Vec2> outline(r, r + kRing);
    for (int j = kRing - 2; j >= 1; --j) outline.push_back({-r[j].x, r[j].y});
    b.slot(Paint);
    for (const auto& [i, j, k] : earClip(outline))
      shellTri(b, at(outline[i], z), at(outline[j], z), at(outline[k], z), e == 0);
  }
}

// Side glass: the band from the belt to the roof edge, inset, split at the B pillar.
void buildSideGlass(MeshBuilder& b, const CarHull& h, const std::vector<float>& zs) {
  const Shape& s = h.s_;
  const float H = h.H_, L = h.L_;
  const float mb = 0.035f * H, mt = 0.025f * H, pillar = 0.035f;
  auto edges = [&](float z, Vec3& lo, Vec3& hi) {
    Vec2 r[kRing];
    h.ring(z, r);
    const float y0 = r[6].y + mb, y1 = r[7].y - mt;
    auto point = [&](float y) {
      const float t = std::clamp((y - r[6].y) / std::max(1e-4f, r[7].y - r[6].y), 0.0f, 1.0f);
      return Vec3(r[6].x + (r[7].x - r[6].x) * t + 0.006f, y, z);
    };
    lo = point(y0);
    hi = point(std::max(y0, y1));
    return y1 - y0;
  };
  std::vector<std::pair<float, float>> spans;
  const float w0 = s.windowRear * L, w1 = s.windowFront * L;
  if (s.bPillar > -1) {
    spans.push_back({w0, s.bPillar * L - pillar});
    spans.push_back({s.bPillar * L + pillar, w1});
  } else {
    spans.push_back({w0, w1});
  }
  b.slot(Glass);
  for (const auto& [z0, z1] : spans) {
    std::vector<float> cuts{z0};
    for (float z : zs)
      if (z > z0 + 0.01f && z < z1 - 0.01f) cuts.push_back(z);
    cuts.push_back(z1);
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
      Vec3 la, ha, lb, hb;
      float ga = edges(cuts[i], la, ha), gb = edges(cuts[i + 1], lb, hb);
      if (ga <= 0 && gb <= 0) continue;
      if (ga <= 0 || gb <= 0) {
        // The window closes to a point inside this step.
        const float t = ga / (ga - gb);
        const float zc = cuts[i] + (cuts[i + 1] - cuts[i]) * t;
        Vec3 lc, hc;
        edges(zc, lc, hc);
        if (ga <= 0) {
          la = ha = lc;
        } else {
          lb = hb = lc;
        }
      }
      quadBoth(b, la, ha, hb, lb, {1, 0, 0});
    }
  }
}

// Windscreen and rear window: the roof band between the roof edge and the centre over the
// slopes of the cabin, inset from the pillars and the roof.
void buildScreens(MeshBuilder& b, const CarHull& h, const std::vector<float>& zs) {
  const Shape& s = h.s_;
  const float L = h.L_;
  const struct {
    float z0, z1;
  } screens[] = {{s.cabinRear * L, s.roof.front().x * L}, {s.roof.back().x * L, s.cabinFront * L}};
  b.slot(Glass);
  for (const auto& sc : screens) {
    // The frame is about 5 cm measured along the slope.
    const float rise = std::abs(h.cabin(sc.z0 + (sc.z1 - sc.z0) * 0.999f) - h.cabin(sc.z0 + (sc.z1 - sc.z0) * 0.001f));
    const float slope = std::hypot(sc.z1 - sc.z0, rise);
    const float m = (sc.z1 - sc.z0) * std::min(0.3f, 0.05f / std::max(0.01f, slope));
    const float z0 = sc.z0 + m, z1 = sc.z1 - m;
    if (z1 <= z0) continue;
    std::vector<float> cuts{z0};
    for (float z : zs)
      if (z > z0 + 0.01f && z < z1 - 0.01f) cuts.push_back(z);
    cuts.push_back(z1);
    auto edge = [&](float z, Vec3& side, Vec3& mid) {
      Vec2 r[kRing];
      surfaceRing(h, zs, z, r);
      const Vec2 e = r[7] + (r[8] - r[7]) * 0.1f;
      side = Vec3(e.x, e.y, z);
      mid = Vec3(0, r[8].y, z);
    };
    const float dir = sc.z0 < 0 ? -1.0f : 1.0f;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
      Vec3 sa, ma, sb, mb;
      edge(cuts[i], sa, ma);
      edge(cuts[i + 1], sb, mb);
      // Lifted off the hull along the pane's own normal; the centre line only up and along, so
      // the two mirrored halves share it and leave no crack.
      Vec3 n = glm::cross(mb - sa, sb - ma);
      if (glm::length(n) < 1e-8f) continue;
      n = glm::normalize(n);
      if (n.y + n.z * dir < 0) n = -n;
      const Vec3 lift = n * 0.008f, liftMid(0, lift.y, lift.z);
      quadBoth(b, sa + lift, ma + liftMid, mb + liftMid, sb + lift, n);
    }
  }
}

// Lights, grille, plate and bumper faces on the two ends, mirrors and spoilers. `small`: only
// the lamps, their bezels and glows, the rear bumper's dark lower face, the mirrors (the widest
// point of the car) and the spoilers (the grille, intake and plate recess are a pixel or less on
// a car seen that small).
void buildDetails(MeshBuilder& b, const CarHull& h, const std::vector<float>& zs, bool small = false) {
  const Shape& s = h.s_;
  const float L = h.L_, H = h.H_, hw = h.hw_;
  const float eps = 0.006f;
  for (int e = 0; e < 2; ++e) {
    const bool front = e == 1;
    const float z = (front ? zs.back() : zs.front()) + (front ? eps : -eps);
    const float dir = front ? 1.0f : -1.0f;
    Vec2 r[kRing];
    h.ring(front ? zs.back() : zs.front(), r);
    const float top = r[5].y, low = r[3].y;
    const float xo = r[5].x * 0.94f;  // lamps stay inside the rounded corner
    const Lamps style = front ? s.head : s.tail;
    float x0 = xo * 0.5f, x1 = xo, y0 = top - 0.11f * H, y1 = top - 0.025f * H;
    if (style == Lamps::Tall) {
      x0 = xo * 0.72f;
      y0 = top - 0.2f * H;
    } else if (style == Lamps::Slim) {
      y0 = top - 0.06f * H;
      x0 = xo * 0.45f;
    } else if (style == Lamps::Square) {
      x0 = xo * 0.62f;
      y0 = top - 0.12f * H;
    }
    y0 = std::max(y0, low + 0.03f * H);
    // A dark bezel behind each lamp, then the lamp.
    b.slot(Trim);
    endPanel(b, z, x0 - 0.015f, x1 + 0.01f, y0 - 0.015f, y1 + 0.012f, dir, true);
    b.slot(front ? HeadLight : TailLight);
    endPanel(b, z + dir * eps, x0, x1, y0, y1, dir, true);
    if (!front && style == Lamps::Slim)  // a light bar across the tail
      endPanel(b, z + dir * eps, -x0, x0, y1 - 0.025f * H, y1 - 0.005f * H, dir, false);
    // Each lamp's glow, shining out of its end of the car (the glow shader tells head from tail
    // by that).
    b.slot(LampGlow);
    const float glow = 0.12f + 0.7f * std::max(x1 - x0, y1 - y0);
    for (float side : {-1.0f, 1.0f})
      b.sprite({side * (x0 + x1) * 0.5f, (y0 + y1) * 0.5f, z + dir * 2 * eps}, {0, 0, dir}, glow);
    b.slot(Trim);
    if (small) {
      if (!front) endPanel(b, z, -r[2].x, r[2].x, r[2].y, low, dir, false);
    } else if (front) {
      // Grille between the lamps and an intake in the bumper.
      const float gx = std::max(0.05f, x0 - 0.06f);
      endPanel(b, z, -gx, gx, y0, y1 - 0.005f * H, dir, false);
      endPanel(b, z, -xo * 0.7f, xo * 0.7f, low + 0.01f * H, low + 0.07f * H, dir, false);
    } else {
      // Plate recess and the bumper's dark lower face.
      const float py = std::max(low + 0.08f * H, y0 - 0.12f * H);
      endPanel(b, z, -0.26f, 0.26f, py - 0.055f * H, py + 0.04f * H, dir, false);
      endPanel(b, z, -r[2].x, r[2].x, r[2].y, low, dir, false);
    }
  }
  // Door mirrors at the foot of the windscreen.
  {
    const float zm = s.cabinFront * L - 0.02f * L - 0.1f;
    Vec2 r[kRing];
    h.ring(zm, r);
    b.slot(Paint);
    const Vec3 c(r[6].x + 0.05f, r[6].y + 0.04f * H, zm);
    block(b, c, {0.06f, 0.04f, 0.045f});
    block(b, mirrored(c), {0.06f, 0.04f, 0.045f});
  }
  if (s.wing) {
    const float zw = -L * 0.5f + 0.16f;
    Vec2 r[kRing];
    h.ring(zw, r);
    const float y = r[8].y + 0.13f * H;
    b.slot(Trim);
    block(b, {0, y, zw}, {hw * 0.86f, 0.015f, 0.14f});
    for (float x : {-hw * 0.55f, hw * 0.55f}) block(b, {x, (r[8].y + y) * 0.5f, zw + 0.02f}, {0.025f, (y - r[8].y) * 0.5f, 0.06f});
    for (float x : {-hw * 0.86f, hw * 0.86f}) block(b, {x, y + 0.02f, zw}, {0.01f, 0.05f, 0.15f});
  }
  if (s.roofSpoiler) {
    const float zr = s.roof.front().x * L;
    Vec2 r[kRing];
    h.ring(zr + 0.06f, r);
    b.slot(Paint);
    const Vec3 c(0, r[8].y + 0.012f, zr - 0.02f);
    const Vec3 p[4] = {{-r[7].x, c.y, c.z + 0.1f}, {r[7].x, c.y, c.z + 0.1f}, {r[7].x, c.y - 0.02f, c.z - 0.12f},
                       {-r[7].x, c.y - 0.02f, c.z - 0.12f}};
    quad(b, p[0], p[1], p[2], p[3], {0, 1, 0});
    quad(b, p[0], p[1], p[2], p[3], {0, -1, 0});
  }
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

namespace {

std::shared_ptr<Mesh> carMesh(const MeshParams& p, bool details, Detail detail) {
  const Shape& s = shape(p.variant);
  CarHull h(s, p.size);
  Vec3 wheels[4];
  float d = 0;
  carWheelPositions(p.variant, p.size, wheels, d);
  h.setWheels(wheels, d);
  const std::vector<float> zs = h.stations(detail);
  const bool outline = detail == Detail::Outline;
  MeshBuilder b(6);
  buildHull(b, h, zs, !outline);
  if (details) {
    buildSideGlass(b, h, zs);
    buildScreens(b, h, zs);
    buildDetails(b, h, zs, outline);
  }
  return b.finish();
}

}  // namespace

std::shared_ptr<Mesh> makeCarBody(const MeshParams& p) { return carMesh(p, true, Detail::Full); }
std::shared_ptr<Mesh> makeCarBodyLowDetail(const MeshParams& p) { return carMesh(p, true, Detail::Low); }
std::shared_ptr<Mesh> makeCarBodyOutline(const MeshParams& p) { return carMesh(p, true, Detail::Outline); }
std::shared_ptr<Mesh> makeCarHull(const MeshParams& p) { return carMesh(p, false, Detail::Full); }

}  // namespace nm
