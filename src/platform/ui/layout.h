#pragma once
// The arithmetic of retained-UI layout, apart from any scene so it can be checked on its own.
// Screen and canvas coordinates: origin at the top left, y down.
#include "platform/core/math.h"

namespace nm::ui {

// How much a canvas scales its reference resolution to fit the screen: the width ratio and the
// height ratio blended in log space by `match` (0 follows the width, 1 the height), so a blend of
// 0.5 between a twice-as-wide and a half-as-high screen gives 1.
float canvasScale(Vec2 screen, Vec2 reference, float match);

// A rectangle placed in its parent's rectangle. Anchors (0..1 of the parent, from its top left)
// give a box; the rectangle's size is the box's size plus `sizeDelta`; the point at `pivot` (0..1
// of the rectangle) sits at the box's point at the same pivot, moved by `anchoredPosition`.
Rect placeRect(const Rect& parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 anchoredPosition,
               Vec2 sizeDelta);

inline Rect scaled(const Rect& r, float s) { return {r.x * s, r.y * s, r.width * s, r.height * s}; }

}  // namespace nm::ui
