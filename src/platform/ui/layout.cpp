/*
 * Turns screen sizes and anchor values into a scale factor and pixel rectangles, with no state
 * kept between calls.
 */
#include "platform/ui/layout.h"

#include <cmath>

namespace nm::ui {

float canvasScale(Vec2 screen, Vec2 reference, float match) {
  if (reference.x <= 0 || reference.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
  const float m = clamp01(match);
  const float logW = std::log2(screen.x / reference.x);
  const float logH = std::log2(screen.y / reference.y);
  return std::exp2(logW + (logH - logW) * m);
}

// In a parent of 200 by 100 at the origin, anchors and pivot of 0.5 with a size delta of 40 by 20
// put the anchor point at (100, 50) and the corner at (80, 40).
Rect placeRect(const Rect& parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 anchoredPosition,
               Vec2 sizeDelta) {
  const Vec2 origin(parent.x, parent.y), size(parent.width, parent.height);
  const Vec2 boxMin = origin + anchorMin * size;
  const Vec2 boxMax = origin + anchorMax * size;
  const Vec2 rectSize = (boxMax - boxMin) + sizeDelta;
  const Vec2 anchorPoint = boxMin + (boxMax - boxMin) * pivot + anchoredPosition;
  const Vec2 corner = anchorPoint - rectSize * pivot;
  return {corner.x, corner.y, rectSize.x, rectSize.y};
}

}  // namespace nm::ui
