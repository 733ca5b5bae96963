/*
 * Tracks enabled canvases in one shared list and works out each canvas's scale in pixels per unit.
 */
#include "platform/ui/canvas.h"

#include <algorithm>

#include "platform/ui/layout.h"

namespace nm::ui {

namespace {
std::vector<Canvas*>& liveList() {
  static std::vector<Canvas*> list;
  return list;
}
}  // namespace

const std::vector<Canvas*>& Canvas::live() { return liveList(); }

void Canvas::onEnable() {
  if (std::find(liveList().begin(), liveList().end(), this) == liveList().end()) liveList().push_back(this);
}

void Canvas::onDisable() { std::erase(liveList(), this); }

float Canvas::scaleFor(Vec2 screen) const {
  // A zero or negative factor falls back to 1, so the fixed scale stays positive.
  if (!scaleWithScreenSize) return scaleFactor > 0 ? scaleFactor : 1;
  return canvasScale(screen, referenceResolution, matchWidthOrHeight);
}

}  // namespace nm::ui
