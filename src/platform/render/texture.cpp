/*
 * Creates GL textures, fills them from memory or image files, and builds framebuffers that draw
 * into them. The constructors share one path: clamp the size to at least 1, make the GL name,
 * allocate storage, then set filter and wrap through the base class. Render targets go on to
 * attach the colour picture, and a depth buffer if one was asked for, to their framebuffers. A
 * name of 0 means "not there" throughout, which lets releasing be repeated and makes the sampler
 * setters do nothing on a released texture. The calls act on the current GL context and change its
 * bindings as they go.
 */
#include "platform/render/texture.h"

#include <stb_image.h>

#include <algorithm>

#include "platform/render/gl.h"

namespace nm {

namespace {
// Internal format and component type have to change together: GL ES accepts only certain pairings
// with the GL_RGBA layout that the callers pass.
void formatOf(TextureFormat f, GLenum& internal, GLenum& type) {
  if (f == TextureFormat::RGBAHalf) {
    internal = GL_RGBA16F;
    type = GL_HALF_FLOAT;
  } else {
    internal = GL_RGBA8;
    type = GL_UNSIGNED_BYTE;
  }
}
}  // namespace

// The next mipmap level of a w x h RGBA8 picture: each texel the rounded mean of the (up to) 2 x 2
// texels it covers; a side of odd length leaves its last row or column out, as GL sizes levels.
void nextMipLevel(const std::vector<unsigned char>& src, int w, int h, std::vector<unsigned char>& out) {
  // Halving rounds down but stops at 1, so a 5 x 3 picture gives 2 x 1 and then 1 x 1.
  const int dw = std::max(1, w / 2), dh = std::max(1, h / 2);
  out.resize(static_cast<size_t>(dw) * dh * 4);
  for (int y = 0; y < dh; ++y)
    for (int x = 0; x < dw; ++x) {
      // The clamp matters once a side is 1 texel long: with w = 1 both columns are 0, so that
      // texel counts twice and the divisor stays 4. With w = 5, x = 1 reads columns 2 and 3, and
      // column 4 is never read.
      const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
      const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
      for (int c = 0; c < 4; ++c) {
        auto at = [&](int sx, int sy) { return src[(static_cast<size_t>(sy) * w + sx) * 4 + c]; };
        const int sum = at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1);
        // Adding 2 before dividing rounds to nearest: a sum of 2 gives 1, a sum of 1 gives 0.
        out[(static_cast<size_t>(y) * dw + x) * 4 + c] = static_cast<unsigned char>((sum + 2) / 4);
      }
    }
}

namespace {
// Answers 0 when no depth is wanted, which callers take as "attach nothing". Requests from 1 to 16
// bits get 16, larger ones get 24.
GLuint makeDepth(int w, int h, int bits) {
  if (bits <= 0) return 0;
  GLuint rb = 0;
  glGenRenderbuffers(1, &rb);
  glBindRenderbuffer(GL_RENDERBUFFER, rb);
  glRenderbufferStorage(GL_RENDERBUFFER, bits <= 16 ? GL_DEPTH_COMPONENT16 : GL_DEPTH_COMPONENT24, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  return rb;
}
}  // namespace

Texture::~Texture() { freeTexture(); }

// Clearing the name makes a second call harmless: derived destructors release first, and the base
// destructor then comes through here again.
void Texture::freeTexture() {
  if (id_) glDeleteTextures(1, &id_);
  id_ = 0;
}

unsigned Texture::glTarget() const { return cube_ ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D; }

// Leaves this texture bound to its target on the active unit, as setBilinear does.
void Texture::setWrap(TextureWrap w) {
  if (!id_) return;
  const GLint m = w == TextureWrap::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
  glBindTexture(glTarget(), id_);
  glTexParameteri(glTarget(), GL_TEXTURE_WRAP_S, m);
  glTexParameteri(glTarget(), GL_TEXTURE_WRAP_T, m);
}

void Texture::setBilinear(bool on) {
  if (!id_) return;
  glBindTexture(glTarget(), id_);
  glTexParameteri(glTarget(), GL_TEXTURE_MAG_FILTER, on ? GL_LINEAR : GL_NEAREST);
  // The mipmap filter is chosen only when the smaller levels exist. GL treats a texture whose
  // filter needs missing levels as incomplete, and it would sample as black.
  glTexParameteri(glTarget(), GL_TEXTURE_MIN_FILTER,
                  on ? (mipmapped_ ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR) : GL_NEAREST);
}

Texture2D::Texture2D(int w, int h, const unsigned char* rgba, bool mipmaps) {
  width_ = std::max(1, w);
  height_ = std::max(1, h);
  // Must be set before setBilinear below, which reads it to choose the minifying filter.
  mipmapped_ = mipmaps;
  glGenTextures(1, &id_);
  glBindTexture(GL_TEXTURE_2D, id_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Images arrive top row first; GL's first row is the bottom one (v = 0).
  std::vector<unsigned char> flipped;
  if (rgba) {
    const size_t row = static_cast<size_t>(width_) * 4;
    flipped.resize(row * height_);
    // Row y of the copy comes from row height - 1 - y of the input: with 3 rows, the copy's row 0
    // is the input's row 2.
    for (int y = 0; y < height_; ++y)
      std::copy(rgba + (height_ - 1 - y) * row, rgba + (height_ - y) * row, flipped.begin() + y * row);
  }
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               rgba ? flipped.data() : nullptr);
  if (mipmaps && rgba) {
    // The smaller pictures are averaged here rather than by the driver: the images are small, and
    // a software renderer would first compile a shader for its own pass over them.
    std::vector<unsigned char> smaller;
    int w = width_, h = height_;
    // Runs until both sides are 1, because the mipmap filter needs the whole chain: 4 x 2 gives
    // level 1 at 2 x 1 and level 2 at 1 x 1.
    for (int level = 1; w > 1 || h > 1; ++level) {
      nextMipLevel(flipped, w, h, smaller);
      w = std::max(1, w / 2);
      h = std::max(1, h / 2);
      glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, smaller.data());
      // The level just uploaded becomes the source of the next one, and the old source's memory is
      // reused for output.
      flipped.swap(smaller);
    }
  } else if (mipmaps) {
    // Without pixels there is nothing to average, but the levels must still be allocated for the
    // mipmap filter to work.
    glGenerateMipmap(GL_TEXTURE_2D);
  }
  setBilinear(true);
  setWrap(TextureWrap::Repeat);
}

std::shared_ptr<Texture2D> Texture2D::solid(Color c) {
  // Maps 0..1 to 0..255, rounding to nearest: 0.5 becomes 127.5 + 0.5 = 128. Values outside the
  // range are clamped first, since they would not fit a byte.
  auto b = [](float v) { return static_cast<unsigned char>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  const unsigned char px[4] = {b(c.r), b(c.g), b(c.b), b(c.a)};
  return std::make_shared<Texture2D>(1, 1, px, false);
}

std::shared_ptr<Texture2D> loadTextureFile(const std::string& file, std::string& error) {
  int w = 0, h = 0, n = 0;
  // The final 4 makes stb_image expand the pixels to RGBA whatever the file holds; n only receives
  // the file's own channel count.
  unsigned char* px = stbi_load(file.c_str(), &w, &h, &n, 4);
  if (!px) {
    error = file + ": not a readable image (" + (stbi_failure_reason() ? stbi_failure_reason() : "unknown") + ")";
    return nullptr;
  }
  auto t = std::make_shared<Texture2D>(w, h, px, true);
  // The constructor has already flipped and uploaded the pixels, so the decoded buffer can go.
  stbi_image_free(px);
  return t;
}

RenderTexture::RenderTexture(int w, int h, int depthBits, TextureFormat format)
    : format_(format), depthBits_(depthBits) {
  width_ = std::max(1, w);
  height_ = std::max(1, h);
  recreate();
}

RenderTexture::~RenderTexture() { release(); }

void RenderTexture::recreate() {
  // The framebuffer name tells whether the target exists, so calling this on a live one changes
  // nothing. After release() the size, format and depth bits are still held, and the picture is
  // allocated again with undefined contents.
  if (fbo_) return;
  GLenum internal, type;
  formatOf(format_, internal, type);
  glGenTextures(1, &id_);
  glBindTexture(GL_TEXTURE_2D, id_);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), width_, height_, 0, GL_RGBA, type, nullptr);
  setBilinear(true);
  setWrap(TextureWrap::Clamp);
  depth_ = makeDepth(width_, height_, depthBits_);
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, id_, 0);
  if (depth_) glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool RenderTexture::swapColor(RenderTexture& other) {
  // Depth bits are not compared, since the depth buffers stay where they are.
  if (&other == this || !created() || !other.created() || other.width_ != width_ || other.height_ != height_ ||
      other.format_ != format_)
    return false;
  // The GL names change owner, so a glId() value read before the swap now belongs to the other
  // object. Filter and wrap settings travel with the picture.
  std::swap(id_, other.id_);
  std::swap(mipmapped_, other.mipmapped_);
  // A framebuffer keeps pointing at the texture it was given, so both must be attached again to
  // follow the swap.
  for (RenderTexture* t : {this, &other}) {
    glBindFramebuffer(GL_FRAMEBUFFER, t->fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->id_, 0);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return true;
}

void RenderTexture::release() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
  fbo_ = depth_ = 0;
  freeTexture();
}

CubeRenderTexture::CubeRenderTexture(int size, int depthBits, TextureFormat format) : format_(format) {
  cube_ = true;
  width_ = height_ = std::max(1, size);
  GLenum internal, type;
  formatOf(format_, internal, type);
  glGenTextures(1, &id_);
  glBindTexture(GL_TEXTURE_CUBE_MAP, id_);
  for (int f = 0; f < 6; ++f)
    glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, static_cast<GLint>(internal), width_, height_, 0, GL_RGBA,
                 type, nullptr);
  setBilinear(true);
  setWrap(TextureWrap::Clamp);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
  // One depth buffer serves all six faces, so depth left by one face is still there when the next
  // is drawn unless it is cleared.
  depth_ = makeDepth(width_, height_, depthBits);
  glGenFramebuffers(6, fbo_);
  for (int f = 0; f < 6; ++f) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_[f]);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, id_, 0);
    if (depth_) glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

CubeRenderTexture::~CubeRenderTexture() { release(); }

void CubeRenderTexture::release() {
  if (fbo_[0]) glDeleteFramebuffers(6, fbo_);
  // Zeroed names make faceFramebuffer() answer 0 and a repeated release do nothing.
  for (auto& f : fbo_) f = 0;
  if (depth_) glDeleteRenderbuffers(1, &depth_);
  depth_ = 0;
  freeTexture();
}

namespace {
class SolidCube : public Texture {
 public:
  explicit SolidCube(Color c) {
    cube_ = true;
    width_ = height_ = 1;
    auto b = [](float v) { return static_cast<unsigned char>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    const unsigned char px[4] = {b(c.r), b(c.g), b(c.b), b(c.a)};
    glGenTextures(1, &id_);
    glBindTexture(GL_TEXTURE_CUBE_MAP, id_);
    for (int f = 0; f < 6; ++f)
      glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    // One texel per face leaves nothing to blend, and the nearest filter needs no smaller levels.
    setBilinear(false);
    setWrap(TextureWrap::Clamp);
  }
};
}  // namespace

std::shared_ptr<Texture> solidCube(Color c) { return std::make_shared<SolidCube>(c); }

}  // namespace nm
