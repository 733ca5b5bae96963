#pragma once
// The retained UI of the scene: every active canvas laid out for the screen, the pointer turned
// into button presses and clicks, and the widgets drawn in hierarchy order (canvases by sort
// order). Main thread.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/ui/button.h"
#include "platform/ui/fill.h"

struct ImDrawList;

namespace nm {
class Input;
}

namespace nm::ui {

class Canvas;
class Image;
class Text;
class UiRect;

// One pointer's part in a frame: the mouse's left button (id -1) or a touch.
struct PointerSample {
  int64_t id = -1;
  Vec2 position{0};
  bool down = false;      // pressed in this frame
  bool up = false;        // released in this frame
  bool held = false;
  bool canceled = false;  // a touch the system took away: no click
};
// The pointers of the sampled frame: the mouse first (when the system has one), then touches.
void samplePointers(const Input& in, std::vector<PointerSample>& out);

class RetainedUi {
 public:
  struct Element {
    GameObject* object;
    Rect rect;      // pixels
    float scale;    // canvas units to pixels
    Image* image;   // enabled components on the object, or nullptr
    Text* text;
    Button* button;
  };

  // Lays out every active, enabled root canvas of the engine's scene for a screen of `screen`
  // pixels; also clamps image fill amounts. The canvases and their widgets are found again only
  // when the scene's structure has changed (structureVersion()); otherwise only rects are placed.
  void layout(const Engine& engine, Vec2 screen);
  const std::vector<Element>& elements() const { return elements_; }
  // The element of an object as of the last layout, or nullptr (inactive, not on a canvas).
  const Element* elementOf(const GameObject& o) const;

  // The button at a pixel: the topmost element there that takes the pointer (a button, an image or
  // a text marked as a raycast target) decides; nullptr when it belongs to no button. The answer
  // may be a button that is not clickable: it still covers what lies beneath.
  Button* hitButton(Vec2 pixel) const;

  // Presses and releases of this frame: a release over the same clickable button that the press
  // hit clicks it. Call after layout.
  void handlePointers(const std::vector<PointerSample>& pointers);
  // Forgets presses in progress (the pointer was taken by the developer overlay, a scene switch).
  void cancelPresses() { presses_.clear(); }
  // Sets every button's look from where the pointers are.
  void updateStates(const std::vector<PointerSample>& pointers, bool mousePresent);
  void draw(ImDrawList* dl);

 private:
  struct Press {
    int64_t id;
    Ref<Button> button;
  };
  // A widget found under a canvas: its object, its parent's index in nodes_ (-1 for the canvas's
  // own object) and its enabled components.
  struct Node {
    GameObject* object;
    int parent;
    UiRect* uiRect;
    Image* image;
    Text* text;
    Button* button;
    Rect rect;  // as last placed
  };
  struct Tree {
    Canvas* canvas;
    size_t seq;  // hierarchy order
    size_t first, count;  // in nodes_
    // Where the canvas stands in the hierarchy: its root's index, then child indices down to it.
    static constexpr int kMaxDepth = 24;
    uint32_t path[kMaxDepth];
    int depth;
  };
  void rebuild(const Engine& engine);
  void addNodes(GameObject& o, int parent);

  std::vector<Element> elements_;
  std::vector<Press> presses_;
  std::vector<Node> nodes_;
  std::vector<Tree> trees_;
  uint64_t builtVersion_ = 0;
  const Engine* builtFor_ = nullptr;
  std::vector<Button*> pressedNow_;
  std::vector<FillVertex> scratch_;
};

}  // namespace nm::ui
