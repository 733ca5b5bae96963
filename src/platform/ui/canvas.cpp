#include "platform/ui/canvas.h"

#include "platform/ui/layout.h"

namespace nm::ui {

float Canvas::scaleFor(Vec2 screen) const {
  if (!scaleWithScreenSize) return scaleFactor > 0 ? scaleFactor : 1;
  return canvasScale(screen, referenceResolution, matchWidthOrHeight);
}

}  // namespace nm::ui
