/*
 * Opens an SDL window with a GL context, keeps its drawable size up to date and shows finished
 * frames. createWindow builds the object step by step, and an early return leaves the destructor
 * to undo whatever was reached. The cached size is refreshed on creation, on size events and on a
 * fullscreen switch; minimised() relies on it as well as on SDL's flags.
 */
#include "platform/render/window.h"

#include <SDL.h>

namespace nm {

// Also runs on a half-built window, hence the checks. Teardown reverses creation: context, window,
// then the video subsystem.
Window::~Window() {
  if (context_) setRenderContextAvailable(false);
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::unique_ptr<Window> createWindow(const WindowSettings& s, std::string& error) {
  // ES contexts through EGL on X11 as well, so the same GL library serves window and offscreen.
  SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
  SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("no video device: ") + SDL_GetError();
    return nullptr;
  }
  // Made only after the video subsystem has started, because the destructor always shuts that
  // subsystem down once.
  std::unique_ptr<Window> w(new Window());
  // SDL reads these attributes when it creates the window and context, so they must be set before
  // both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (s.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  w->window_ = SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, s.width, s.height,
                                flags);
  if (!w->window_) {
    // The message is copied here, before the returning function destroys the window and makes
    // further SDL calls.
    error = std::string("could not open a window: ") + SDL_GetError();
    return nullptr;
  }
  w->fullscreen_ = s.fullscreen;
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (!w->context_) {
    error = std::string("could not create an OpenGL ES 3.0 context: ") + SDL_GetError();
    return nullptr;
  }
  // The swap interval below applies to the current context, so this has to come first.
  SDL_GL_MakeCurrent(w->window_, w->context_);
  setRenderContextAvailable(true);
  // Adaptive vsync first, then plain vsync; without either the frame simply is not paced.
  if (s.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  if (!s.vsync) SDL_GL_SetSwapInterval(0);
  // Until this runs the drawable size is 0 x 0, which minimised() reports as nothing to draw.
  w->refreshSize();
  return w;
}

bool Window::makeCurrent() { return SDL_GL_MakeCurrent(window_, context_) == 0; }

void Window::refreshSize() { SDL_GL_GetDrawableSize(window_, &drawableW_, &drawableH_); }

// A quit event does not stop the loop, so later events still reach the handler. The answer covers
// this call's events only: the next call starts again from true.
bool Window::pollEvents(const std::function<void(const SDL_Event&)>& onEvent) {
  bool open = true;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) open = false;
    if (e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                      e.window.event == SDL_WINDOWEVENT_RESIZED))
      refreshSize();
    if (onEvent) onEvent(e);
  }
  return open;
}

void Window::present() { SDL_GL_SwapWindow(window_); }

void Window::toggleFullscreen() {
  fullscreen_ = !fullscreen_;
  SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  // Updates the size at once rather than waiting for the size event to be polled.
  refreshSize();
}

bool Window::minimised() const {
  const Uint32 f = SDL_GetWindowFlags(window_);
  return (f & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0 || drawableW_ <= 0 || drawableH_ <= 0;
}

}  // namespace nm
