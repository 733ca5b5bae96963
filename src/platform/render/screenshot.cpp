/*
 * Copies a framebuffer's pixels to memory and saves them as a PNG through stb_image_write. Both
 * writeScreenshot forms go through readPixels, which flips the rows and forces alpha to opaque,
 * and then writePng, which answers an error text or an empty string. They differ in where the
 * framebuffer and size come from.
 */
#include "platform/render/screenshot.h"

#include <stb_image_write.h>

#include <cstring>

#include "platform/render/gl.h"
#include "platform/render/gl_context.h"

namespace nm {

std::vector<unsigned char> readPixels(unsigned fbo, int w, int h) {
  std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  // Rows are packed without padding, as the buffer size and the flip below assume.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // GL rows run bottom-up; images run top-down.
  const size_t row = static_cast<size_t>(w) * 4;
  std::vector<unsigned char> tmp(row);
  // Swaps rows pairwise from the ends; with h = 5, rows 0 and 4, then 1 and 3, and the middle row
  // stays.
  for (int y = 0; y < h / 2; ++y) {
    unsigned char* a = px.data() + y * row;
    unsigned char* b = px.data() + (h - 1 - y) * row;
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
  // The final frame is opaque whatever the shaders left in alpha.
  for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  return px;
}

std::string writePng(const std::string& path, const std::vector<unsigned char>& rgba, int w, int h) {
  if (w <= 0 || h <= 0) return "cannot write an empty picture to " + path;
  if (!stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4)) return "could not write the PNG file " + path;
  return {};
}

std::string writeScreenshot(GlContext& context, const std::string& path) {
  context.makeCurrent();
  return writePng(path, readPixels(context.framebuffer(), context.width(), context.height()), context.width(),
                  context.height());
}

std::string writeScreenshot(const std::string& path, int w, int h) {
  GLint fbo = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &fbo);
  return writePng(path, readPixels(static_cast<unsigned>(fbo), w, h), w, h);
}

}  // namespace nm
