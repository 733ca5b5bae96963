#pragma once
// How big a world box looks in a view: the diameter of its bounding sphere as a fraction of the
// view's height. What picks a mesh's detail (MeshFilter::lodScreenSize), so the switch happens
// at the same size on screen whatever the field of view or the target's resolution.
#include <algorithm>
#include <cmath>

#include "platform/core/math.h"
#include "platform/render/mesh.h"

namespace nm {

// `distance`: metres from the eye to the box's centre; `proj`: the view's projection (a
// perspective one, or an orthographic one, where distance does not matter).
inline float screenSize(const Bounds& b, float distance, const Mat4& proj) {
  const float across = glm::length(b.extents) * std::abs(proj[1][1]);
  if (proj[3][3] == 1.0f) return across;
  return across / std::max(distance, 1e-3f);
}

}  // namespace nm
