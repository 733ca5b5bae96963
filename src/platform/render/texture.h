#pragma once
// Textures on the GPU: images (PNG or pixels made in code), render textures (a colour target
// with an optional depth buffer) and cube render textures (six faces, each a target). Made and
// released on the main thread with the render context current.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace nm {

enum class TextureFormat { RGBA8 = 0, RGBAHalf = 1 };
enum class TextureWrap { Repeat = 0, Clamp = 1 };

class Texture {
 public:
  virtual ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  bool isCube() const { return cube_; }
  // GL names for the renderer's use (0 once released).
  unsigned glId() const { return id_; }
  unsigned glTarget() const;
  void setWrap(TextureWrap w);
  void setBilinear(bool on);

 protected:
  Texture() = default;
  void freeTexture();
  unsigned id_ = 0;
  int width_ = 0, height_ = 0;
  bool cube_ = false;
  bool mipmapped_ = false;
};

class Texture2D : public Texture {
 public:
  // RGBA8 pixels, top row first (as images are stored); mipmapped and repeating.
  Texture2D(int w, int h, const unsigned char* rgba, bool mipmaps = true);
  // A 1 x 1 texture of one colour.
  static std::shared_ptr<Texture2D> solid(Color c);
};

// The next mipmap level of a w x h RGBA8 picture (rows in any order) into `out`.
void nextMipLevel(const std::vector<unsigned char>& src, int w, int h, std::vector<unsigned char>& out);

// Loads a PNG (or any format stb_image reads). Answers nullptr with `error` naming the file.
std::shared_ptr<Texture2D> loadTextureFile(const std::string& file, std::string& error);

class RenderTexture : public Texture {
 public:
  // depthBits: 0 (none), 16 or 24. Colour is bilinear and clamped.
  RenderTexture(int w, int h, int depthBits, TextureFormat format);
  ~RenderTexture() override;
  static std::shared_ptr<RenderTexture> create(int w, int h, int depthBits = 24,
                                               TextureFormat format = TextureFormat::RGBA8) {
    return std::make_shared<RenderTexture>(w, h, depthBits, format);
  }
  // Frees the GPU memory; a released texture reads as empty and draws nothing. create() again
  // with the same settings (the object stays valid).
  void release();
  void recreate();
  // Exchanges the colour pictures of two render textures of the same size and format, each
  // keeping its own depth buffer (an in-place pass draws into a temporary and then trades
  // places with it). Answers false, changing nothing, when they do not match.
  bool swapColor(RenderTexture& other);
  bool created() const { return fbo_ != 0; }
  TextureFormat format() const { return format_; }
  int depthBits() const { return depthBits_; }
  unsigned framebuffer() const { return fbo_; }

 private:
  TextureFormat format_;
  int depthBits_;
  unsigned fbo_ = 0, depth_ = 0;
};

// Cube faces are numbered +X, -X, +Y, -Y, +Z, -Z (0 to 5). A face is sampled with world
// directions: rendering a camera into a face (Camera::renderToCubemap) writes what lies in that
// direction.
class CubeRenderTexture : public Texture {
 public:
  CubeRenderTexture(int size, int depthBits, TextureFormat format);
  ~CubeRenderTexture() override;
  static std::shared_ptr<CubeRenderTexture> create(int size, int depthBits = 24,
                                                   TextureFormat format = TextureFormat::RGBA8) {
    return std::make_shared<CubeRenderTexture>(size, depthBits, format);
  }
  void release();
  bool created() const { return id_ != 0; }
  TextureFormat format() const { return format_; }
  unsigned faceFramebuffer(int face) const { return (face >= 0 && face < 6) ? fbo_[face] : 0; }

 private:
  TextureFormat format_;
  unsigned fbo_[6] = {};
  unsigned depth_ = 0;
};

// An empty cube of one colour (what reflective materials see before a capture is published).
std::shared_ptr<Texture> solidCube(Color c);

}  // namespace nm
