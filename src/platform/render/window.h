#pragma once
// The game window: SDL2 with an OpenGL ES 3.0 context, resizable, HiDPI-aware (sizes are drawable
// pixels), vsync when the driver offers it. Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "platform/render/gl_context.h"

union SDL_Event;
struct SDL_Window;

namespace nm {

struct WindowSettings {
  std::string title = "nearmiss";
  int width = 1280;  // in screen points; the drawable may be larger on HiDPI screens
  int height = 720;
  bool fullscreen = false;
  bool vsync = true;
};

class Window : public GlContext {
 public:
  ~Window() override;

  // Hands every pending SDL event to `onEvent` (which may be empty). Answers false once the
  // player has asked to close the window. Size changes are picked up here.
  bool pollEvents(const std::function<void(const SDL_Event&)>& onEvent);
  void present() override;
  // Between windowed and desktop fullscreen; whoever handles F11 calls it.
  void toggleFullscreen();
  bool fullscreen() const { return fullscreen_; }
  // A minimised or hidden window draws nothing: callers skip rendering while this holds.
  bool minimised() const;

  int width() const override { return drawableW_; }
  int height() const override { return drawableH_; }
  unsigned framebuffer() const override { return 0; }
  bool makeCurrent() override;

 private:
  friend std::unique_ptr<Window> createWindow(const WindowSettings&, std::string&);
  Window() = default;
  void refreshSize();

  ::SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  int drawableW_ = 0, drawableH_ = 0;
  bool fullscreen_ = false;
};

// Opens the window and makes its context current. Answers nullptr with `error` set when there is
// no display or no ES 3.0 context.
std::unique_ptr<Window> createWindow(const WindowSettings& settings, std::string& error);

}  // namespace nm
