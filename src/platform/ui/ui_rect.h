#pragma once
// The rectangle of a retained-UI element in its parent's rectangle (placeRect in layout.h):
// anchors and pivot in 0..1 from the parent's top left, positions and sizes in canvas units,
// y down. An element without one fills its parent. The object's own transform is not used.
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace nm::ui {

class UiRect : public Component {
 public:
  bool shapesUi() const override { return true; }
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};
  Vec2 sizeDelta{100, 100};

  // The rectangle in screen pixels as of the UI's last layout (empty before the first).
  const Rect& screenRect() const { return screenRect_; }

 private:
  friend class RetainedUi;
  Rect screenRect_;
};

}  // namespace nm::ui
