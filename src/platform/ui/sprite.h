#pragma once
// A sprite: an image file (or a part of one) drawn by the retained UI and the immediate-mode GUI.
// Resource paths name PNG files below the content folder ("UI/buttonBlue" is UI/buttonBlue.png).
// The UI never touches the GPU: the renderer turns a sprite into a texture through the provider
// it sets; until then (and in headless runs) a sprite draws as its tint colour.
#include <functional>
#include <string>

#include "platform/core/math.h"

namespace nm::ui {

struct Sprite {
  std::string path;   // resource path
  std::string file;   // full file path ("" for sprites made in code)
  int width = 0, height = 0;  // pixels of the image file
  Rect uv{0, 0, 1, 1};         // the part of the image, in 0..1 from the top left
  void* texture = nullptr;     // ImTextureID, from the provider
  bool textureAsked = false;
};

// Answers the texture of a sprite (an ImTextureID), or nullptr when it cannot be made. Called on
// the main thread, inside the UI's frame, at most once per sprite.
using SpriteTextureProvider = std::function<void*(const Sprite&)>;
void setSpriteTextureProvider(SpriteTextureProvider provider);
// The sprite's texture, asking the provider the first time.
void* spriteTexture(Sprite& sprite);

// Registers the ".png" loader for Asset<Sprite>.
void registerSpriteLoader();

}  // namespace nm::ui
