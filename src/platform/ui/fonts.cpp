#include "platform/ui/fonts.h"

#include <imgui.h>

#include <fstream>
#include <iterator>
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
};

Fonts& fonts() {
  static Fonts* f = [] {
    auto* fs = new Fonts();
    // Latin-1, plus the dashes, quotes, bullet, ellipsis and euro sign that texts tend to use.
    static const ImWchar kLatin1[] = {0x0020, 0x00FF, 0x2013, 0x2014, 0x2018, 0x201E, 0x2022, 0x2022,
                                      0x2026, 0x2026, 0x20AC, 0x20AC, 0};
    ImFontAtlas& a = fs->atlas;
    // Keep within the 2048 px texture that every ES 3.0 device supports.
    a.TexDesiredWidth = 2048;
    a.Flags |= ImFontAtlasFlags_NoMouseCursors;
    // The file is read once and lent to every size; it goes once the glyphs are baked.
    std::vector<char> ttf;
    if (std::ifstream in(kFontFile, std::ios::binary); in) ttf.assign(std::istreambuf_iterator<char>(in), {});
    if (!ttf.empty()) {
      for (float s : kSizes) {
        ImFontConfig c;
        // Horizontal oversampling sharpens the small sizes; big glyphs have pixels enough.
        c.OversampleH = s <= 30 ? 2 : 1;
        c.OversampleV = 1;
        c.PixelSnapH = false;
        c.FontDataOwnedByAtlas = false;
        ImFont* f = a.AddFontFromMemoryTTF(ttf.data(), static_cast<int>(ttf.size()), s, &c, kLatin1);
        if (!f) break;
        fs->bakes.push_back(f);
        fs->sizes.push_back(s);
      }
    }
    if (fs->bakes.empty()) {
      logInfo(std::string("UI: font ") + kFontFile + " is missing; using the built-in ASCII font");
      a.Clear();
      fs->bakes.push_back(a.AddFontDefault());
      fs->sizes.push_back(13);
    }
    a.Build();
    a.ClearInputData();  // the glyphs are baked: the font's bytes are not needed again
    return fs;
  }();
  return *f;
}

}  // namespace

ImFontAtlas* fontAtlas() { return &fonts().atlas; }

ImFont* fontFor(float pixelSize) {
  Fonts& f = fonts();
  for (size_t i = 0; i < f.sizes.size(); ++i)
    if (f.sizes[i] >= pixelSize * 0.97f) return f.bakes[i];
  return f.bakes.back();
}

ImFont* overlayFont() { return fontFor(kOverlaySize); }

}  // namespace nm::ui
