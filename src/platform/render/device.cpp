/*
 * Finds out what the current GL context can do and keeps the answer. deviceCaps prefers an
 * override, then the cached probe, and queries GL only when it has neither. resetDeviceCaps drops
 * the probe and raises the generation number, by which holders of GL objects can tell that theirs
 * belong to an earlier context.
 */
#include "platform/render/device.h"

#include <cstring>
#include <optional>

#include "platform/render/gl.h"

namespace nm {

namespace {
std::optional<DeviceCaps> probed;
// Kept apart from the probe, so clearing it brings the real answers back, and resetDeviceCaps
// leaves it in force.
std::optional<DeviceCaps> overridden;

// Makes a small target of the format and checks that a framebuffer with it is complete.
bool targetComplete(GLenum internalFormat, GLenum format, GLenum type) {
  // Clears errors left by earlier calls, which the check below would otherwise blame on this
  // format.
  while (glGetError() != GL_NO_ERROR) {
  }
  GLuint tex = 0, fbo = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), 4, 4, 0, format, type, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  const bool ok = glGetError() == GL_NO_ERROR && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  // Binds 0, not what was bound before, so code that triggers the first probe must bind its own
  // framebuffer and 2D texture afterwards.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, 0);
  return ok;
}

bool hasExtension(const char* name) {
  GLint n = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &n);
  for (GLint i = 0; i < n; ++i) {
    const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (e && std::strcmp(e, name) == 0) return true;
  }
  return false;
}
}  // namespace

const DeviceCaps& deviceCaps() {
  if (overridden) return *overridden;
  if (probed) return *probed;
  DeviceCaps c;
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  // Version 3.1 gives 3 * 10 + 1 = 31.
  c.shaderLevel = major * 10 + minor;
  if (const auto* s = glGetString(GL_RENDERER)) c.renderer = reinterpret_cast<const char*>(s);
  if (const auto* s = glGetString(GL_VERSION)) c.version = reinterpret_cast<const char*>(s);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &c.maxTextureSize);
  glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &c.maxCubeMapSize);
  c.renderTextures = major >= 3 && targetComplete(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
  // ES 3.0 makes half-float colour targets renderable only with an extension; a 3.2 driver
  // has them in core. Either way the framebuffer must also come out complete.
  const bool halfAllowed = c.shaderLevel >= 32 || hasExtension("GL_EXT_color_buffer_half_float") ||
                           hasExtension("GL_EXT_color_buffer_float");
  c.halfFloatTargets = halfAllowed && targetComplete(GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT);
  // The half-float extension alone is not enough for 32-bit targets.
  c.floatTargets = (c.shaderLevel >= 32 || hasExtension("GL_EXT_color_buffer_float")) &&
                   targetComplete(GL_RGBA32F, GL_RGBA, GL_FLOAT);
  c.timerQueries = hasExtension("GL_EXT_disjoint_timer_query");
  // Stored last, once all the queries are done; later calls make no GL calls.
  probed = c;
  return *probed;
}

namespace {
unsigned g_contextGeneration = 0;
}

void resetDeviceCaps() {
  probed.reset();
  ++g_contextGeneration;
}

unsigned contextGeneration() { return g_contextGeneration; }

void overrideDeviceCaps(const DeviceCaps* caps) {
  if (caps)
    overridden = *caps;
  else
    overridden.reset();
}

}  // namespace nm
