#pragma once
// Reads the final frame's pixels and writes them as a PNG. Call after rendering and before the
// window swaps (a swapped back buffer is undefined).
#include <string>
#include <vector>

namespace nm {

class GlContext;

// Reads w x h RGBA8 pixels from the framebuffer `fbo` (top row first).
std::vector<unsigned char> readPixels(unsigned fbo, int w, int h);

// Writes the framebuffer of `context` (the final frame) to `path`. Answers an error text naming
// the file, empty when fine.
std::string writeScreenshot(GlContext& context, const std::string& path);
// Writes the framebuffer bound for reading now, w x h pixels.
std::string writeScreenshot(const std::string& path, int w, int h);

std::string writePng(const std::string& path, const std::vector<unsigned char>& rgbaTopDown, int w, int h);

}  // namespace nm
