#include "platform/ui/fonts.h"

#include <imgui.h>

#include <fstream>
#include <future>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/core/log.h"

namespace nm::ui {
namespace {

// Each size is about 1.2 times the one before; above the last, text is drawn from the last.
constexpr float kSizes[] = {11, 13, 15, 18, 21, 25, 30, 36, 43, 52, 62, 74, 89, 107, 128};
constexpr float kOverlaySize = 15;

struct Fonts {
  ImFontAtlas atlas;
  std::vector<ImFont*> bakes;  // parallel to kSizes (or one fallback)
  std::vector<float> sizes;
  bool missing = false;  // the font file could not be read: the built-in font stands in
};

// The font file's bytes in a block the atlas may own and free, or empty.
ImVector<char> readFontFile() {
  ImVector<char> bytes;
  std::ifstream in(kFontFile, std::ios::binary | std::ios::ate);
  if (!in) return bytes;
  const std::streamoff size = in.tellg();
  if (size <= 0 || size > (64 << 20)) return bytes;
  bytes.resize(static_cast<int>(size));
  in.seekg(0);
  if (!in.read(bytes.Data, size)) bytes.clear();
  return bytes;
}

// Bakes every size. Touches nothing but the atlas it makes (no ImGui context, no log), so that it
// may run on a thread of its own while the window opens.
Fonts* bake() {
  auto* fs = new Fonts();
  // Latin-1, plus the dashes, quotes, bullet, ellipsis and euro sign that texts tend to use.
  static const ImWchar kLatin1[] = {0x0020, 0x00FF, 0x2013, 0x2014, 0x2018, 0x201E, 0x2022, 0x2022,
                                    0x2026, 0x2026, 0x20AC, 0x20AC, 0};
  ImFontAtlas& a = fs->atlas;
  // Keep within the 2048 px texture that every ES 3.0 device supports, and only as tall as the
  // glyphs need (ES 3.0 samples any size; rounding up to a power of two left a fifth unused).
  a.TexDesiredWidth = 2048;
  a.Flags |= ImFontAtlasFlags_NoMouseCursors | ImFontAtlasFlags_NoPowerOfTwoHeight;
  // One copy of the font's bytes serves every size and stays with the atlas's configuration: once
  // the renderer has the pixels on the GPU it drops the atlas's copy of them, and an upload to a
  // later render context bakes the same pixels again from these bytes. The atlas would copy the
  // bytes for each size it does not own, so it is told it owns them each time and then that only
  // the first size does (the one that frees them).
  ImVector<char> ttf = readFontFile();
  if (!ttf.empty()) {
    char* bytes = ttf.Data;
    const int size = ttf.Size;
    ttf.Data = nullptr;  // handed to the atlas
    ttf.Size = ttf.Capacity = 0;
    for (float s : kSizes) {
      ImFontConfig c;
      // Horizontal oversampling sharpens the small sizes; big glyphs have pixels enough.
      c.OversampleH = s <= 30 ? 2 : 1;
      c.OversampleV = 1;
      c.PixelSnapH = false;
      c.FontDataOwnedByAtlas = true;
      ImFont* f = a.AddFontFromMemoryTTF(bytes, size, s, &c, kLatin1);
      if (!f) break;
      fs->bakes.push_back(f);
      fs->sizes.push_back(s);
    }
    for (int i = 1; i < a.ConfigData.Size; ++i) a.ConfigData[i].FontDataOwnedByAtlas = false;
  }
  if (fs->bakes.empty()) {
    fs->missing = true;
    a.Clear();
    fs->bakes.push_back(a.AddFontDefault());
    fs->sizes.push_back(13);
  }
  a.Build();
  return fs;
}

// The bake started ahead, if any; main thread.
std::future<Fonts*>& bakeAhead() {
  static std::future<Fonts*> f;
  return f;
}
// The same bake again, started ahead for a later render context once the atlas has let go of its
// pixels: only its pixels are kept (the glyphs are placed alike, bake for bake). Main thread.
std::future<Fonts*>& pixelsAhead() {
  static std::future<Fonts*> f;
  return f;
}
bool baked = false;

Fonts& fonts() {
  static Fonts* f = [] {
    Fonts* fs = bakeAhead().valid() ? bakeAhead().get() : bake();
    baked = true;
    if (fs->missing) logInfo(std::string("UI: font ") + kFontFile + " is missing; using the built-in ASCII font");
    return fs;
  }();
  return *f;
}

}  // namespace

void bakeFontsAhead() {
#ifndef __EMSCRIPTEN__  // the browser build has the page's one thread
  // A context that exists counts the atlas's allocations: then the bake waits for first use.
  if (bakeAhead().valid() || pixelsAhead().valid() || ImGui::GetCurrentContext()) return;
  std::future<Fonts*>* slot = &bakeAhead();
  if (baked) {
    const ImFontAtlas& a = fonts().atlas;
    if (a.TexPixelsAlpha8 || a.TexPixelsRGBA32) return;  // still has them: nothing to bake
    slot = &pixelsAhead();
  }
  try {
    *slot = std::async(std::launch::async, bake);
  } catch (const std::system_error&) {
    // No thread to be had: the atlas is baked on first use, as without this call.
  }
#endif
}

ImFontAtlas* fontAtlas() {
  ImFontAtlas& a = fonts().atlas;
  if (pixelsAhead().valid()) {
    std::unique_ptr<Fonts> spare(pixelsAhead().get());
    ImFontAtlas& s = spare->atlas;
    // The spare is dropped either way; a bake that came out otherwise (the font file changed
    // meanwhile) leaves the atlas to bake its own pixels when they are next asked for.
    if (!a.TexPixelsAlpha8 && !a.TexPixelsRGBA32 && s.TexPixelsAlpha8 && s.TexWidth == a.TexWidth &&
        s.TexHeight == a.TexHeight && s.Fonts.Size == a.Fonts.Size) {
      a.TexPixelsAlpha8 = s.TexPixelsAlpha8;
      s.TexPixelsAlpha8 = nullptr;
    }
    // Baked with no context counting its blocks, it goes with none.
    ImGuiContext* current = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(nullptr);
    spare.reset();
    ImGui::SetCurrentContext(current);
  }
  return &a;
}

ImFont* fontFor(float pixelSize) {
  Fonts& f = fonts();
  for (size_t i = 0; i < f.sizes.size(); ++i)
    if (f.sizes[i] >= pixelSize * 0.97f) return f.bakes[i];
  return f.bakes.back();
}

ImFont* overlayFont() { return fontFor(kOverlaySize); }

}  // namespace nm::ui
