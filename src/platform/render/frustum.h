#pragma once
// The planes of a view volume, taken from its view-projection matrix, and whether a world box
// lies at least partly inside: what lies wholly outside would be clipped away entirely.
#include "platform/core/math.h"
#include "platform/render/mesh.h"

namespace nm {

struct Frustum {
  Vec4 planes[6];
  explicit Frustum(const Mat4& m) {
    const Vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const Vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const Vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const Vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    planes[0] = r3 + r0;
    planes[1] = r3 - r0;
    planes[2] = r3 + r1;
    planes[3] = r3 - r1;
    planes[4] = r3 + r2;
    planes[5] = r3 - r2;
  }
  bool visible(const Bounds& b) const {
    for (const Vec4& p : planes) {
      const Vec3 n(p);
      const float d = glm::dot(n, b.center) + p.w;
      const float r = glm::dot(glm::abs(n), b.extents);
      if (d + r < 0) return false;
    }
    return true;
  }
};

}  // namespace nm
