/*
 * Loads sprites as a path and a size only, and fetches each texture when it is first needed.
 */
#include "platform/ui/sprite.h"

#include <stb_image.h>

#include "platform/data/asset.h"

namespace nm::ui {
namespace {

SpriteTextureProvider& provider() {
  static SpriteTextureProvider p;
  return p;
}

}  // namespace

void setSpriteTextureProvider(SpriteTextureProvider p) { provider() = std::move(p); }

void* spriteTexture(Sprite& s) {
  if (!s.textureAsked && provider()) {
    // Set before the call and kept even if the answer is null, so a failure is not retried.
    // Without a provider it stays false, and one set later is still asked.
    s.textureAsked = true;
    s.texture = provider()(s);
  }
  return s.texture;
}

void registerSpriteLoader() {
  Resources::addLoader<Sprite>(
      ".png", [](const std::string& file, const std::string& path, std::string& error) -> std::shared_ptr<Sprite> {
        int w = 0, h = 0, channels = 0;
        // Reads the image's size without decoding its pixels.
        if (!stbi_info(file.c_str(), &w, &h, &channels)) {
          error = file + ": not a readable image (" + std::string(stbi_failure_reason()) + ")";
          return nullptr;
        }
        auto s = std::make_shared<Sprite>();
        s->path = path;
        s->file = file;
        s->width = w;
        s->height = h;
        return s;
      });
}

}  // namespace nm::ui
