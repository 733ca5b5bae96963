#pragma once
// The UI system: builds one Dear ImGui frame per engine frame and fills it with, in this order,
// the retained UI (canvases), the immediate-mode GUI pass (every component's onGUI, once per
// frame), the extra layers (such as a full-screen ad), and the developer overlay. It needs no
// GPU: it lays out, hit-tests and produces ImGui draw data, and hands that to the renderer
// callback when one is set.
//
// In the frame:
//   beginFrame (after the input system): F1 toggles the overlay; the pointer's presses and
//     releases are hit-tested against the layout of the scene as the last frame left it, and
//     completed clicks call their buttons' handlers (so handlers run before this frame's steps).
//   render: buildFrame(), then the renderer callback with the draw data. It runs after the
//     systems of lower order (the 3D renderer), so the UI lands on top of the scene.
//   endFrame: the release of a scripted click.
// buildFrame() may instead be called by the renderer (for instance from its overlay hooks, after
// the 3D scene); it runs at most once per frame, so the GUI pass never runs twice.
//
// While the engine is suspended (an ad on top) the scene's UI takes no pointer input; the GUI
// pass does not run; layers and the overlay still draw.
#include <functional>
#include <optional>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/system.h"
#include "platform/ui/dev_overlay.h"
#include "platform/ui/gui_pass.h"
#include "platform/ui/retained.h"

struct ImDrawData;
struct ImGuiContext;

namespace nm {
class Engine;
class GameObject;
class Input;
}  // namespace nm

namespace nm::ui {

class UiSystem : public System {
 public:
  // The newest UiSystem becomes current until it is destroyed, and its ImGui context becomes
  // ImGui's current context (and stays so, for the renderer and for components that draw with
  // ImGui in their GUI step).
  UiSystem();
  ~UiSystem() override;
  static UiSystem* current();

  int order() const override { return 1000; }
  void beginFrame() override;
  void render() override;
  void endFrame() override;
  bool ownsGuiPass() const override { return true; }
  void onSceneActivated(int buildIndex) override;

  // Builds this frame's ImGui frame (once per frame; later calls do nothing).
  void buildFrame();
  // Called from render() with the frame's draw data; may be empty (headless).
  void setRenderer(std::function<void(ImDrawData*)> renderer) { renderer_ = std::move(renderer); }
  // Off where no frame is ever shown (a headless run without a picture): the UI is laid out and
  // answers the pointer as ever, but draws nothing and its layers are not called.
  void setDrawing(bool on) { drawing_ = on; }
  bool drawing() const { return drawing_; }
  // The draw data of the last built frame (valid until the next buildFrame), or nullptr.
  ImDrawData* drawData() const;
  ImGuiContext* imguiContext() const { return ctx_; }

  // A layer drawn after the scene's UI and the GUI pass and before the overlay, also while the
  // engine is suspended (a full-screen ad). Inside the ImGui frame: it may use any ImGui call;
  // ImGui::GetForegroundDrawList() puts its drawing above everything, overlay windows included.
  void addLayer(std::function<void()> draw) { layers_.push_back(std::move(draw)); }

  DevOverlay& overlay() { return overlay_; }
  RetainedUi& retained() { return retained_; }
  // The screen in pixels (the engine's screen size).
  Vec2 screenSize() const;

  // Where an object of the retained UI is on screen now, laid out afresh; nullopt when it is not
  // on an active canvas.
  std::optional<Rect> screenRectOf(const GameObject& o);
  // A press of the mouse's left button at a pixel now (it takes effect at the next input
  // sample) and its release at the end of that frame, so the click completes in the frame after.
  // One asked for while another is under way follows it: pressed at the end of the frame in
  // which the earlier release was seen.
  void pressAndRelease(Vec2 pixel);

 private:
  Engine* engine() const;
  void feedImGui(float dt);

  ImGuiContext* ctx_ = nullptr;
  RetainedUi retained_;
  GuiPass gui_;
  DevOverlay overlay_;
  std::vector<PointerSample> pointers_;
  std::vector<std::function<void()>> layers_;
  std::function<void(ImDrawData*)> renderer_;
  bool drawing_ = true;
  bool built_ = false;
  bool hasDrawData_ = false;
  enum class Scripted { Idle, Pressed, Released } scripted_ = Scripted::Idle;
  std::vector<Vec2> scriptedQueue_;
  bool overlayHasPointer_ = false;
  double frameStart_ = 0;
};

}  // namespace nm::ui
