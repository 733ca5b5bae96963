/*
 * Drives the UI through one frame. beginFrame samples the pointers into `pointers_` and lets the
 * retained UI act on them; buildFrame lays the scene out again, reuses the same samples for
 * element states and the GUI pass, and records everything into one ImGui frame for render to hand
 * on. beginFrame must run first, since it clears `built_` and starts the timer that the overlay
 * reads. `overlayHasPointer_`, left by the previous build, decides in both steps whether the scene
 * or the overlay gets the pointer.
 */
#include "platform/ui/ui_system.h"

#include <imgui.h>

#include <chrono>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/ui/fonts.h"

namespace nm::ui {
namespace {

// Not owning. Destroying an older system leaves a newer one current; destroying the current one
// leaves null, and an earlier system does not come back.
UiSystem* gCurrent = nullptr;

// Only differences between two calls mean anything; the steady clock keeps them from going
// negative when the system time is changed.
double nowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// ImGui's key map points at our key table, so KeysDown is indexed by our key indices.
void mapKeys(ImGuiIO& io) {
  struct M {
    ImGuiKey_ imgui;
    const char* name;
  };
  const M map[] = {{ImGuiKey_Tab, "Tab"},         {ImGuiKey_LeftArrow, "LeftArrow"}, {ImGuiKey_RightArrow, "RightArrow"},
                   {ImGuiKey_UpArrow, "UpArrow"}, {ImGuiKey_DownArrow, "DownArrow"}, {ImGuiKey_PageUp, "PageUp"},
                   {ImGuiKey_PageDown, "PageDown"}, {ImGuiKey_Home, "Home"},         {ImGuiKey_End, "End"},
                   {ImGuiKey_Insert, "Insert"},   {ImGuiKey_Delete, "Delete"},       {ImGuiKey_Backspace, "Backspace"},
                   {ImGuiKey_Space, "Space"},     {ImGuiKey_Enter, "Return"},        {ImGuiKey_Escape, "Escape"},
                   {ImGuiKey_KeyPadEnter, "KeypadEnter"}, {ImGuiKey_A, "A"}, {ImGuiKey_C, "C"}, {ImGuiKey_V, "V"},
                   {ImGuiKey_X, "X"}, {ImGuiKey_Y, "Y"}, {ImGuiKey_Z, "Z"}};
  for (const M& m : map) io.KeyMap[m.imgui] = keyIndex(m.name);
}

}  // namespace

UiSystem::UiSystem() {
  // The context stays current from here on, so ImGui calls made by the renderer or by components
  // (outside our own functions) find it.
  ctx_ = ImGui::CreateContext(fontAtlas());
  ImGui::SetCurrentContext(ctx_);
  ImGuiIO& io = ImGui::GetIO();
  // With null names ImGui neither loads nor saves window settings and writes no default log file.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.FontDefault = overlayFont();
  // Lets ImGui emit draw commands with a vertex offset, so one list can outgrow 16-bit indices.
  // The renderer callback must therefore honour each command's VtxOffset.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  mapKeys(io);
  ImGui::StyleColorsDark();
  ImGui::GetStyle().WindowRounding = 4;
  gCurrent = this;
}

UiSystem::~UiSystem() {
  if (gCurrent == this) gCurrent = nullptr;
  if (ImGui::GetCurrentContext() == ctx_) ImGui::SetCurrentContext(nullptr);
  // The font atlas was passed in at creation, so the context does not own it and it outlives this
  // call.
  ImGui::DestroyContext(ctx_);
}

UiSystem* UiSystem::current() { return gCurrent; }

Engine* UiSystem::engine() const { return Engine::hasCurrent() ? &Engine::current() : nullptr; }

Vec2 UiSystem::screenSize() const {
  Engine* e = engine();
  if (!e) return {1280, 720};
  return {static_cast<float>(e->screenWidth()), static_cast<float>(e->screenHeight())};
}

void UiSystem::beginFrame() {
  frameStart_ = nowMs();
  built_ = false;
  Input& in = input();
  // Toggled before the checks below, so F1 works without an engine or while suspended, and this
  // frame's pointer check already sees the new state.
  if (in.keyWentDown(keyIndex("F1"))) overlay_.toggle();
  Engine* e = engine();
  if (!e) return;
  samplePointers(in, pointers_);
  if (e->suspended() || (overlay_.shown() && overlayHasPointer_)) {
    retained_.cancelPresses();
    return;
  }
  retained_.layout(*e, screenSize());
  retained_.handlePointers(pointers_);
}

void UiSystem::feedImGui(float dt) {
  ImGuiIO& io = ImGui::GetIO();
  const Input& in = input();
  const Vec2 screen = screenSize();
  io.DisplaySize = ImVec2(screen.x, screen.y);
  // ImGui needs a positive step; a zero delta, as without an engine, becomes 1/60 s.
  io.DeltaTime = dt > 0 ? dt : 1.0f / 60.0f;
  const bool takeInput = overlay_.shown();
  // -FLT_MAX is ImGui's mark for no mouse, so nothing is hovered while the overlay is hidden.
  io.MousePos = takeInput && in.mousePresent() ? ImVec2(in.mousePosition().x, in.mousePosition().y)
                                               : ImVec2(-FLT_MAX, -FLT_MAX);
  for (int b = 0; b < 3; ++b) io.MouseDown[b] = takeInput && in.getMouseButton(b);
  io.MouseWheel = takeInput ? in.scrollDelta() : 0;
  // Written even while the overlay is hidden, as released, so a key held when it closes does not
  // stay down in ImGui.
  for (int k = 0; k < keyCount() && k < IM_ARRAYSIZE(io.KeysDown); ++k) io.KeysDown[k] = takeInput && in.keyHeld(k);
  io.KeyCtrl = takeInput && (in.keyHeld(keyIndex("LeftControl")) || in.keyHeld(keyIndex("RightControl")));
  io.KeyShift = takeInput && (in.keyHeld(keyIndex("LeftShift")) || in.keyHeld(keyIndex("RightShift")));
  io.KeyAlt = takeInput && (in.keyHeld(keyIndex("LeftAlt")) || in.keyHeld(keyIndex("RightAlt")));
  if (takeInput && !in.text().empty()) io.AddInputCharactersUTF8(in.text().c_str());
}

void UiSystem::buildFrame() {
  if (built_) return;
  // Set before the work, so a layer or GUI step that calls back into buildFrame returns at once.
  built_ = true;
  Engine* e = engine();
  ImGui::SetCurrentContext(ctx_);
  // Unscaled, so the overlay and ImGui keep running while the time scale is 0.
  const float dt = e ? e->clock().unscaledDeltaTime() : 0.0f;
  overlay_.recordFrame(dt, nowMs() - frameStart_);
  feedImGui(dt);
  ImGui::NewFrame();
  ImDrawList* dl = drawing_ ? ImGui::GetBackgroundDrawList() : nullptr;

  if (e) {
    const bool pointerFree = !e->suspended() && !(overlay_.shown() && overlayHasPointer_);
    // The frame's steps may have moved elements since beginFrame's layout, so states and drawing
    // use a new one.
    retained_.layout(*e, screenSize());
    static const std::vector<PointerSample> kNoPointers;
    retained_.updateStates(pointerFree ? pointers_ : kNoPointers, input().mousePresent());
    if (dl) retained_.draw(dl);
    if (!e->suspended()) {
      // The GUI follows the first touch when there is one, else the mouse.
      const PointerSample* p = nullptr;
      // Ids -1, 3, 5 give 3: the mouse (-1) is taken first, the first touch replaces it, and later
      // touches do not.
      for (const PointerSample& s : pointers_)
        if (!p || (p->id == -1 && s.id != -1)) p = &s;
      gui_.begin(dl, screenSize(), pointerFree ? p : nullptr);
      e->runGuiPass();
      gui_.end();
    }
  }
  if (drawing_)
    for (auto& layer : layers_) layer();
  if (e) overlay_.draw(*e);
  ImGui::Render();
  // Kept for the next frame, whose beginFrame runs before ImGui has seen that frame's input.
  overlayHasPointer_ = ImGui::GetIO().WantCaptureMouse;
  hasDrawData_ = true;
}

void UiSystem::render() {
  buildFrame();
  if (renderer_) renderer_(drawData());
}

// For clicks A and B asked for together, A is pressed at once and B queued; the first endFrame
// releases A, the second presses B, the third releases B and the fourth returns to Idle.
void UiSystem::endFrame() {
  switch (scripted_) {
    case Scripted::Pressed:
      input().setMouseButton(0, false);
      scripted_ = Scripted::Released;
      break;
    case Scripted::Released:
      // Must come before pressAndRelease below, which would otherwise put the click back in the
      // queue.
      scripted_ = Scripted::Idle;
      if (!scriptedQueue_.empty()) {
        const Vec2 next = scriptedQueue_.front();
        scriptedQueue_.erase(scriptedQueue_.begin());
        pressAndRelease(next);
      }
      break;
    case Scripted::Idle:
      break;
  }
}

void UiSystem::onSceneActivated(int) { retained_.cancelPresses(); }

ImDrawData* UiSystem::drawData() const {
  if (!hasDrawData_) return nullptr;
  // GetDrawData reads from the current context, which may by now be another system's.
  ImGui::SetCurrentContext(ctx_);
  return ImGui::GetDrawData();
}

std::optional<Rect> UiSystem::screenRectOf(const GameObject& o) {
  Engine* e = engine();
  if (!e) return std::nullopt;
  retained_.layout(*e, screenSize());
  const RetainedUi::Element* el = retained_.elementOf(o);
  if (!el) return std::nullopt;
  return el->rect;
}

void UiSystem::pressAndRelease(Vec2 pixel) {
  if (scripted_ != Scripted::Idle) {
    scriptedQueue_.push_back(pixel);
    return;
  }
  Input& in = input();
  in.setMousePosition(pixel);
  in.setMouseButton(0, true);
  scripted_ = Scripted::Pressed;
}

}  // namespace nm::ui
