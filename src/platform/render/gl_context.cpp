/*
 * Opens an OpenGL ES 3 context through EGL without a window and gives it a framebuffer of its own
 * to draw into. init goes from display to configuration, context and framebuffer, each step
 * needing the one before. A failure at any step leaves a partly built object, and the destructor
 * releases whatever was made. A count of live contexts tells other code whether GL can be used.
 */
#include "platform/render/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "platform/render/gl.h"

namespace nm {

namespace {
int liveContexts = 0;
}  // namespace

bool renderContextAvailable() { return liveContexts > 0; }
// A count, not a flag, so several contexts can overlap; each call with true needs exactly one with
// false.
void setRenderContextAvailable(bool on) { liveContexts += on ? 1 : -1; }

namespace {

// eglGetError reports on the latest EGL call of the thread, so this must run straight after the
// one that failed.
std::string eglErrorText(const char* what) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s failed (EGL error 0x%04x)", what, static_cast<unsigned>(eglGetError()));
  return buf;
}

class OffscreenContext : public GlContext {
 public:
  ~OffscreenContext() override {
    // Set only when init succeeded, so a failed init does not lower a count it never raised.
    if (counted_) setRenderContextAvailable(false);
    if (context_ != EGL_NO_CONTEXT) {
      // GL deletes objects of the current context, so this one must be current, or the same ids
      // could be deleted in another.
      eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
      if (fbo_) glDeleteFramebuffers(1, &fbo_);
      if (color_) glDeleteRenderbuffers(1, &color_);
      if (depth_) glDeleteRenderbuffers(1, &depth_);
      // Released first, because EGL puts off destroying a context while it is current.
      eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      eglDestroyContext(display_, context_);
    }
    if (display_ != EGL_NO_DISPLAY) eglTerminate(display_);
  }

  bool init(int w, int h, std::string& error) {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // The lookup may give null; display_ then stays EGL_NO_DISPLAY and the default display is
    // tried below.
    if (getPlatformDisplay)
      // The native display type is a pointer on Linux and an integer in the browser.
      display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, reinterpret_cast<void*>(EGL_DEFAULT_DISPLAY),
                                    nullptr);
    EGLint major = 0, minor = 0;
    if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, &major, &minor)) {
      display_ = eglGetDisplay(EGL_DEFAULT_DISPLAY);
      if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, &major, &minor)) {
        // Keeps the destructor from terminating a display that was never initialised.
        display_ = EGL_NO_DISPLAY;
        error = "no EGL display (surfaceless or default) could be opened";
        return false;
      }
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
      error = eglErrorText("eglBindAPI(OpenGL ES)");
      return false;
    }
    // Surfaceless displays offer pbuffer configurations; others may offer only windows.
    const EGLint pbufferAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
    const EGLint anyAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, EGL_DONT_CARE, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig can succeed with no match, so the count is checked as well. Any surface type
    // will do as a second choice, since no surface is ever created.
    if ((!eglChooseConfig(display_, pbufferAttribs, &config, 1, &count) || count < 1) &&
        (!eglChooseConfig(display_, anyAttribs, &config, 1, &count) || count < 1)) {
      error = "no EGL configuration supports OpenGL ES 3";
      return false;
    }
    // Asks for at least 3.0; the driver may return a later compatible version.
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttribs);
    if (context_ == EGL_NO_CONTEXT) {
      error = eglErrorText("creating an OpenGL ES 3.0 context");
      return false;
    }
    if (!makeCurrent()) {
      error = eglErrorText("eglMakeCurrent without a surface");
      return false;
    }
    if (!allocate(w, h, error)) return false;
    // Comes last, so the context counts as available only once its framebuffer is complete.
    counted_ = true;
    setRenderContextAvailable(true);
    return true;
  }

  int width() const override { return w_; }
  int height() const override { return h_; }
  unsigned framebuffer() const override { return fbo_; }
  // With no surface there is no default framebuffer to draw to; drawing must go to framebuffer()
  // or another framebuffer object.
  bool makeCurrent() override { return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_); }
  // The frame is finished before the next one starts, as a window's swap waits for it on a
  // software renderer. Left to queue frame after frame, the driver holds tens of megabytes of
  // commands for frames the game has long moved past.
  void present() override { glFinish(); }

 private:
  bool allocate(int w, int h, std::string& error) {
    // Sizes below 1 become 1, since a framebuffer with an empty attachment is never complete.
    w_ = w < 1 ? 1 : w;
    h_ = h < 1 ? 1 : h;
    glGenFramebuffers(1, &fbo_);
    glGenRenderbuffers(1, &color_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w_, h_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w_, h_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    // One packed buffer serves both depth and stencil. fbo_ is left bound on return.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      error = "the offscreen framebuffer of " + std::to_string(w_) + "x" + std::to_string(h_) + " is incomplete";
      return false;
    }
    return true;
  }

  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLContext context_ = EGL_NO_CONTEXT;
  GLuint fbo_ = 0, color_ = 0, depth_ = 0;
  int w_ = 0, h_ = 0;
  bool counted_ = false;
};

}  // namespace

std::unique_ptr<GlContext> createOffscreenContext(int w, int h, std::string& error) {
  auto c = std::make_unique<OffscreenContext>();
  // On failure the unique_ptr destroys the partly built context, and error says which step failed.
  if (!c->init(w, h, error)) return nullptr;
  return c;
}

}  // namespace nm
