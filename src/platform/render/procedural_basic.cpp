// Box, plane, cylinder and wheel.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include "platform/render/mesh.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/procedural_parts.h"

namespace nm {

std::shared_ptr<Mesh> makeBox(const MeshParams& p) {
  MeshBuilder b;
  const Vec3 h = p.size * 0.5f;
  // Each face maps the whole texture.
  const Vec3 c[8] = {{-h.x, -h.y, -h.z}, {h.x, -h.y, -h.z}, {h.x, -h.y, h.z}, {-h.x, -h.y, h.z},
                     {-h.x, h.y, -h.z},  {h.x, h.y, -h.z},  {h.x, h.y, h.z},  {-h.x, h.y, h.z}};
  const Vec2 u0(0, 0), u1(0, 1), u2(1, 1), u3(1, 0);
  b.quad(c[0], c[4], c[5], c[1], u0, u1, u2, u3);
  b.quad(c[2], c[6], c[7], c[3], u0, u1, u2, u3);
  b.quad(c[3], c[7], c[4], c[0], u0, u1, u2, u3);
  b.quad(c[1], c[5], c[6], c[2], u0, u1, u2, u3);
  b.quad(c[4], c[7], c[6], c[5], u0, u1, u2, u3);
  b.quad(c[0], c[1], c[2], c[3], u0, u1, u2, u3);
  return b.finish();
}

std::shared_ptr<Mesh> makePlane(const MeshParams& p) {
  MeshBuilder b;
  const int n = p.segments;
  const float w = p.size.x, d = p.size.z;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const float x0 = -w / 2 + w * i / n, x1 = -w / 2 + w * (i + 1) / n;
      const float z0 = -d / 2 + d * j / n, z1 = -d / 2 + d * (j + 1) / n;
      const float u0 = static_cast<float>(i) / n, u1 = static_cast<float>(i + 1) / n;
      const float v0 = static_cast<float>(j) / n, v1 = static_cast<float>(j + 1) / n;
      b.quad({x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}, {u0, v0}, {u0, v1}, {u1, v1}, {u1, v0});
    }
  return b.finish();
}

std::shared_ptr<Mesh> makeCylinder(const MeshParams& p) {
  MeshBuilder b;
  b.cylinder({0, -p.size.y / 2, 0}, p.size.x / 2, p.size.x / 2, p.size.y, p.segments, true);
  return b.finish();
}

namespace {

// A convex face turned to point along `out` whatever order its corners come in (up to 16).
void facePoly(MeshBuilder& b, Vec3* c, int n, Vec3 out) {
  Vec3 normal(0);
  for (int i = 0; i < n; ++i) {
    const Vec3 u = c[i], v = c[(i + 1) % n];
    normal += Vec3((u.y - v.y) * (u.z + v.z), (u.z - v.z) * (u.x + v.x), (u.x - v.x) * (u.y + v.y));
  }
  if (glm::dot(normal, out) < 0) std::reverse(c, c + n);
  b.poly(c, n);
}

void facePoly(MeshBuilder& b, std::initializer_list<Vec3> corners, Vec3 out) {
  Vec3 c[4];
  int n = 0;
  for (const Vec3& v : corners) c[n++] = v;
  facePoly(b, c, n, out);
}

// A point on the wheel's face plane at x: angle a from +y toward +z, distance d from the axle.
Vec3 around(float x, float a, float d) { return {x, std::cos(a) * d, std::sin(a) * d}; }

constexpr float kTau = 6.2831853f;
constexpr int kSpokes = 5;

}  // namespace

std::shared_ptr<Mesh> makeWheel(const MeshParams& p) {
  MeshBuilder b(2);
  const float r = p.size.y / 2, w = p.size.x;
  const int seg = std::max(8, p.segments);
  // Tyre: a rounded tread (three bands) and sidewalls.
  b.slot(0);
  b.color({1, 1, 1, 1});
  b.cylinderX({0, 0, 0}, r, w * 0.8f, seg, false);
  b.cylinderX({w * 0.45f, 0, 0}, r * 0.94f, w * 0.1f, seg, false);
  b.cylinderX({-w * 0.45f, 0, 0}, r * 0.94f, w * 0.1f, seg, false);
  // Radii: sidewall to rim lip, the lip's inner edge (the rim well), the hub.
  const float rLip = r * 0.62f, rWell = r * 0.55f, rHub = r * 0.17f;
  // The spokes end just inside the well's polygon so their tips never poke through it.
  const float rTip = rWell * std::cos(3.1415926f / seg) - 0.002f;
  for (int side = -1; side <= 1; side += 2) {
    const float sx = static_cast<float>(side);
    const Vec3 out(sx, 0, 0);
    const float xFace = sx * w * 0.5f;    // sidewall and lip
    const float xBack = sx * w * 0.24f;   // the tyre's inside seen between the spokes
    const float xRoot = sx * w * 0.49f;   // spokes at the hub (the wheel is dished)
    const float xTip = sx * w * 0.43f;    // spokes at the well
    const float xSpokeBack = sx * w * 0.34f;
    const float xHub = sx * w * 0.53f;
    // Sidewall ring from tread to rim.
    b.slot(0);
    b.color({1, 1, 1, 1});
    for (int i = 0; i < seg; ++i) {
      const float a0 = kTau * i / seg, a1 = kTau * (i + 1) / seg;
      facePoly(b, {around(xFace, a0, r * 0.94f), around(xFace, a1, r * 0.94f), around(xFace, a1, rLip),
                   around(xFace, a0, rLip)},
               out);
    }
    // The dark inside behind the spokes.
    {
      Vec3 disc[16];
      const int n = std::min(seg, 16);
      for (int i = 0; i < n; ++i) disc[i] = around(xBack, kTau * i / n, rWell);
      facePoly(b, disc, n, out);
    }
    b.slot(1);
    // Lip: a bright flange standing just proud of the sidewall.
    b.color({1, 1, 1, 1});
    for (int i = 0; i < seg; ++i) {
      const float a0 = kTau * i / seg, a1 = kTau * (i + 1) / seg;
      const float xl = xFace + sx * 0.004f;
      facePoly(b, {around(xl, a0, rLip), around(xl, a1, rLip), around(xl, a1, rWell), around(xl, a0, rWell)}, out);
    }
    // The well: the rim's barrel seen through the spokes, shaded darker, facing the axle.
    b.color({0.45f, 0.45f, 0.47f, 1});
    for (int i = 0; i < seg; ++i) {
      const float a0 = kTau * i / seg, a1 = kTau * (i + 1) / seg, am = (a0 + a1) * 0.5f;
      const float xl = xFace + sx * 0.004f;
      facePoly(b, {around(xl, a0, rWell), around(xl, a1, rWell), around(xBack, a1, rWell), around(xBack, a0, rWell)},
               -around(0, am, 1));
    }
    // Five spokes, narrow at the hub and flaring toward the well, each with a face and two
    // flanks running back toward the inside.
    for (int k = 0; k < kSpokes; ++k) {
      const float a = kTau * k / kSpokes;
      const float hubHalf = 0.36f, tipHalf = 0.23f;  // half-widths in radians
      const Vec3 r0 = around(xRoot, a - hubHalf, rHub * 0.9f), r1 = around(xRoot, a + hubHalf, rHub * 0.9f);
      const Vec3 t0 = around(xTip, a - tipHalf, rTip), t1 = around(xTip, a + tipHalf, rTip);
      b.color({1, 1, 1, 1});
      // The face, ridged along its centre line so it catches the light on one half.
      const Vec3 ridgeIn = around(xRoot + sx * 0.006f, a, rHub * 0.9f), ridgeOut = around(xTip + sx * 0.004f, a, rTip);
      facePoly(b, {r0, ridgeIn, ridgeOut, t0}, out);
      facePoly(b, {r1, ridgeIn, ridgeOut, t1}, out);
      b.color({0.7f, 0.7f, 0.72f, 1});
      const Vec3 back(xSpokeBack - xRoot, 0, 0), backTip(xSpokeBack - xTip, 0, 0);
      facePoly(b, {r0, t0, t0 + backTip, r0 + back}, -around(0, a + 1.5707963f, 1));
      facePoly(b, {r1, t1, t1 + backTip, r1 + back}, around(0, a + 1.5707963f, 1));
    }
    // Hub: a short ten-sided boss under a shallow cone.
    b.color({1, 1, 1, 1});
    const int hubSeg = 10;
    for (int i = 0; i < hubSeg; ++i) {
      const float a0 = kTau * i / hubSeg, a1 = kTau * (i + 1) / hubSeg, am = (a0 + a1) * 0.5f;
      facePoly(b, {around(xSpokeBack, a0, rHub), around(xSpokeBack, a1, rHub), around(xHub, a1, rHub),
                   around(xHub, a0, rHub)},
               around(0, am, 1));
      facePoly(b, {around(xHub, a0, rHub), around(xHub, a1, rHub), Vec3(xHub + sx * w * 0.06f, 0, 0)}, out);
    }
  }
  return b.finish();
}

// The wheel as seen from afar: the tread as one band and each face as flat discs in the full
// wheel's radii (the tyre's sidewall, the bright lip and, inside it, the spokes over the dark
// inside blended into one grey) under the hub's cone.
std::shared_ptr<Mesh> makeWheelLowDetail(const MeshParams& p) {
  MeshBuilder b(2);
  const float r = p.size.y / 2, w = p.size.x;
  const int seg = std::clamp(p.segments / 2, 6, 16);
  const float rLip = r * 0.62f, rWell = r * 0.55f;
  b.slot(0);
  b.color({1, 1, 1, 1});
  b.cylinderX({0, 0, 0}, r, w, seg, false);
  for (int side = -1; side <= 1; side += 2) {
    const float sx = static_cast<float>(side);
    const Vec3 out(sx, 0, 0);
    const float xFace = sx * w * 0.5f;
    Vec3 disc[16];
    b.slot(0);
    b.color({1, 1, 1, 1});
    for (int i = 0; i < seg; ++i) disc[i] = around(xFace, kTau * i / seg, r);
    facePoly(b, disc, seg, out);
    b.slot(1);
    for (int i = 0; i < seg; ++i) {
      const float a0 = kTau * i / seg, a1 = kTau * (i + 1) / seg;
      const float xl = xFace + sx * 0.004f;
      facePoly(b, {around(xl, a0, rLip), around(xl, a1, rLip), around(xl, a1, rWell), around(xl, a0, rWell)}, out);
    }
    b.color({0.4f, 0.4f, 0.42f, 1});
    for (int i = 0; i < seg; ++i) disc[i] = around(xFace + sx * 0.004f, kTau * i / seg, rWell);
    facePoly(b, disc, seg, out);
    // The hub's cone, standing as far out as the full wheel's.
    b.color({1, 1, 1, 1});
    const float rHub = r * 0.17f, xTip = sx * w * 0.59f;
    for (int i = 0; i < 6; ++i) {
      const float a0 = kTau * i / 6, a1 = kTau * (i + 1) / 6;
      facePoly(b, {around(xFace + sx * 0.004f, a0, rHub), around(xFace + sx * 0.004f, a1, rHub), Vec3(xTip, 0, 0)},
               out + around(0, (a0 + a1) * 0.5f, 1));
    }
  }
  return b.finish();
}

}  // namespace nm
