#pragma once
// The visible part of a filled image as triangles, with texture coordinates interpolated over the
// rectangle. Horizontal and vertical fills crop the rectangle; a radial fill sweeps from the
// centre, starting at the origin's edge midpoint, through `amount` of a full turn.
#include <vector>

#include "platform/core/math.h"
#include "platform/ui/image.h"

namespace nm::ui {

struct FillVertex {
  Vec2 pos, uv;
};

// Appends the triangles (three vertices each) to `out`. `amount` is clamped to [0, 1]; screen
// coordinates, y down.
void fillTriangles(const Rect& r, const Rect& uv, FillMethod method, int origin, bool clockwise, float amount,
                   std::vector<FillVertex>& out);

// The area covered by triangles (for checks).
float trianglesArea(const std::vector<FillVertex>& tris);

}  // namespace nm::ui
