// Box, plane, cylinder and wheel.
#include <algorithm>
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
  // Sidewall rings between tread and rim, both sides.
  for (int side = -1; side <= 1; side += 2) {
    const float x = side * w * 0.5f;
    for (int i = 0; i < seg; ++i) {
      const float a0 = 6.2831853f * i / seg, a1 = 6.2831853f * (i + 1) / seg;
      const Vec3 o0(0, std::cos(a0), std::sin(a0)), o1(0, std::cos(a1), std::sin(a1));
      const Vec3 outer0 = Vec3(x, 0, 0) + o0 * (r * 0.94f), outer1 = Vec3(x, 0, 0) + o1 * (r * 0.94f);
      const Vec3 inner0 = Vec3(x, 0, 0) + o0 * (r * 0.62f), inner1 = Vec3(x, 0, 0) + o1 * (r * 0.62f);
      if (side > 0)
        b.quad(inner0, outer0, outer1, inner1);
      else
        b.quad(inner1, outer1, outer0, inner0);
    }
  }
  // Rim: a dished disc with a hub and five spokes' worth of facets.
  b.slot(1);
  for (int side = -1; side <= 1; side += 2) {
    const float x = side * w * 0.46f, hubX = side * w * 0.52f;
    for (int i = 0; i < seg; ++i) {
      const float a0 = 6.2831853f * i / seg, a1 = 6.2831853f * (i + 1) / seg;
      const Vec3 o0(0, std::cos(a0), std::sin(a0)), o1(0, std::cos(a1), std::sin(a1));
      const Vec3 e0 = Vec3(x, 0, 0) + o0 * (r * 0.62f), e1 = Vec3(x, 0, 0) + o1 * (r * 0.62f);
      const Vec3 h0 = Vec3(hubX, 0, 0) + o0 * (r * 0.18f), h1 = Vec3(hubX, 0, 0) + o1 * (r * 0.18f);
      if (side > 0) {
        b.quad(h0, e0, e1, h1);
        b.tri(Vec3(hubX + 0.01f, 0, 0), h0, h1);
      } else {
        b.quad(h1, e1, e0, h0);
        b.tri(Vec3(hubX - 0.01f, 0, 0), h1, h0);
      }
    }
  }
  return b.finish();
}

}  // namespace nm
