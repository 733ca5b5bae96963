#pragma once
// Builds flat-shaded meshes face by face for the procedural generators. Faces are given with
// their corners clockwise as seen from the front (our left-handed convention); each face gets
// its own vertices and its own normal, so low-poly shapes keep crisp edges.
#include <memory>
#include <vector>

#include "platform/core/math.h"

namespace nm {

class Mesh;

class MeshBuilder {
 public:
  explicit MeshBuilder(int slots = 1) : slots_(static_cast<size_t>(slots)) {}
  // Material slot (sub-mesh) and vertex colour of the faces that follow.
  void slot(int s) { slot_ = s; }
  void color(Color c) { color_ = c; }

  // A convex polygon (3 or more corners) with one flat normal; uvs planar from the two largest
  // axes unless given.
  void poly(const Vec3* corners, int n, const Vec2* uvs = nullptr);
  void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d);
  void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec2 ua, Vec2 ub, Vec2 uc, Vec2 ud);
  void tri(Vec3 a, Vec3 b, Vec3 c);
  // An axis-aligned box by centre and half sizes (faces out). Without `bottom` its underside is
  // left out: a box standing on the ground never shows it, not even in a shadow map.
  void box(Vec3 center, Vec3 half, bool bottom = true);
  // A box whose top is narrower by `taper` on x and z (roofs, lamp heads).
  void taperedBox(Vec3 center, Vec3 half, float taper, bool bottom = true);
  // A cylinder or cone along +y from `base`; radius r0 at the bottom, r1 at the top.
  void cylinder(Vec3 base, float r0, float r1, float height, int segments, bool caps);
  // A cylinder along +x (wheels): centre, radius, width.
  void cylinderX(Vec3 center, float radius, float width, int segments, bool caps);
  // A closed loft across x: `profile` is a side outline (z, y) given clockwise as seen from +x;
  // each point's half-width is halfWidth[i]. Band faces go to `bandSlots[i]` (the edge from
  // point i to i + 1), the two sides to `sideSlot`.
  void loft(const std::vector<Vec2>& profile, const std::vector<float>& halfWidth, const std::vector<int>& bandSlots,
            int sideSlot, float x0 = 0);
  // A lamp's glow for the glow shader: four corners at `centre` (uv 0..1 says which), the normal
  // `facing` (the way the lamp shines; zero for one seen all round) and the vertex alpha the
  // glow's radius in metres. Its two triangles have no area until the shader spreads them.
  void sprite(Vec3 centre, Vec3 facing, float radius);
  // Transforms the faces added from now on.
  void setTransform(const Mat4& m) { transform_ = m; }

  std::shared_ptr<Mesh> finish();

 private:
  uint32_t vertex(Vec3 p, Vec3 n, Vec2 uv);
  std::vector<Vec3> pos_, nrm_;
  std::vector<Vec2> uv_;
  std::vector<Color> col_;
  std::vector<std::vector<uint32_t>> slots_;
  int slot_ = 0;
  Color color_{1, 1, 1, 1};
  Mat4 transform_{1};
};

}  // namespace nm
