#pragma once
// The root of a retained-UI tree. Its rectangle is the whole screen, measured in canvas units:
// the reference resolution scaled to the screen (see canvasScale), so a layout made for the
// reference resolution keeps its proportions on every screen. Canvases draw in ascending
// `sortOrder`, equal orders in hierarchy order; a canvas below another canvas is an ordinary
// element of its parent's tree.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace nm::ui {

class Canvas : public Component {
 public:
  bool shapesUi() const override { return true; }
  bool scaleWithScreenSize = true;
  Vec2 referenceResolution{800, 600};
  float matchWidthOrHeight = 0;  // 0 width, 1 height, between: a blend
  float scaleFactor = 1;         // used when not scaling with the screen
  int sortOrder = 0;

  // Canvas units to pixels for a screen of this size.
  float scaleFor(Vec2 screen) const;

  // Every canvas between its enable and disable steps, of every engine, in no set order: the UI
  // finds its canvases here instead of walking the scene. Main thread.
  static const std::vector<Canvas*>& live();
  void onEnable() override;
  void onDisable() override;
};

}  // namespace nm::ui
