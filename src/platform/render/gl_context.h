#pragma once
// A current OpenGL ES 3.0 context and the framebuffer that holds the final frame: the window's
// default framebuffer, or an offscreen colour and depth target (no display needed). Main thread
// only; one context is current at a time.
#include <memory>
#include <string>

namespace nm {

class GlContext {
 public:
  virtual ~GlContext() = default;
  // Size of the final frame in pixels (the drawable size of a window, not its size in points).
  virtual int width() const = 0;
  virtual int height() const = 0;
  // The framebuffer object that the final frame is drawn into (0 for a window).
  virtual unsigned framebuffer() const = 0;
  virtual bool makeCurrent() = 0;
  // Ends the frame: shows it (windowed), or hands it to the driver to finish (offscreen), as a
  // swap would. Without it a software renderer keeps queueing frames until its store is full.
  virtual void present() {}
};

// Whether a render context exists (resources made without one keep their CPU side only: a
// headless run without a picture still loads materials, shaders and textures).
bool renderContextAvailable();
void setRenderContextAvailable(bool on);

// A headless ES 3.0 context (EGL on the surfaceless platform, falling back to the default
// display) rendering into an RGBA8 + depth framebuffer of w x h pixels. Answers nullptr with
// `error` set when no context can be made.
std::unique_ptr<GlContext> createOffscreenContext(int w, int h, std::string& error);

}  // namespace nm
