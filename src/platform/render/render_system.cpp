/*
 * Draws a frame in a fixed order: shadow map, cameras by depth, stretching of a reduced-size
 * picture, then overlays. renderCamera and renderCameraToCube work out target, viewport and
 * matrices, and renderCameraInto does the shared work of hooks, scene and image effects. The
 * active target, viewport and mirror flag tell other drawing code where it is, and the chain
 * fields tell blits where to write; both sets are saved and restored around a camera, so renders
 * can nest. gpu_ is invalidated after code that may have changed GL state behind it.
 */
#include "platform/render/render_system.h"

#include <algorithm>
#include <chrono>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/builtin_shaders.h"
#include "platform/render/camera.h"
#include "platform/render/camera_hooks.h"
#include "platform/render/device.h"
#include "platform/render/draw_item.h"
#include "platform/render/gl.h"
#include "platform/render/graphics.h"
#include "platform/render/gl_context.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/registry.h"
#include "platform/render/shader.h"
#include "platform/render/shadow_map.h"

#include <glm/gtc/matrix_transform.hpp>

namespace nm {

RenderSystem* RenderSystem::current_ = nullptr;

// The position in the list is the quality level, and a row keeps the struct's defaults where
// nothing is set. Fast at 0.75 turns a 1920 by 1080 frame into 1440 by 810 pixels of 3D picture.
std::vector<RenderQuality> defaultQualityTable() {
  RenderQuality fast;
  fast.shadows = false;
  fast.postEffects = false;
  fast.resolutionScale = 0.75f;
  fast.drawDistance = 350;
  fast.shadowMapSize = 1024;
  RenderQuality good;
  good.shadowMapSize = 1024;
  good.softShadows = false;
  good.shadowDistance = 90;
  good.drawDistance = 600;
  RenderQuality beautiful;
  beautiful.shadowMapSize = 2048;
  beautiful.shadowDistance = 140;
  beautiful.drawDistance = 1000;
  return {fast, good, beautiful};
}

RenderSystem::RenderSystem(GlContext& context) : context_(context), shadow_(std::make_unique<ShadowMap>()) {
  current_ = this;
  context_.makeCurrent();
  resetDeviceCaps();
  deviceCaps();
  table_ = defaultQualityTable();
  // The last row stands in until a level is known, and stays when there is no engine to ask.
  quality_ = table_.back();
  if (Engine::hasCurrent()) onQualityChanged(engine().qualityLevel());
  glGenVertexArrays(1, &emptyVao_);
  glGenVertexArrays(1, &particleVao_);
  glGenBuffers(1, &particleVbo_);
  glGenBuffers(1, &particleIbo_);
  // A vertex array remembers its element buffer, and its attributes take the array buffer bound
  // when they are set. Both buffers must therefore be bound before the layout call, and the array
  // is unbound afterwards so that later bindings cannot alter it.
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, particleIbo_);
  setStreamedVertexLayout();
  glBindVertexArray(0);
  quad_ = std::make_shared<Mesh>();
  quad_->positions = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
  quad_->normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
  quad_->uvs = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  quad_->indices = {0, 1, 2, 2, 3, 0};
  // Gives code that draws before the first frame a valid target.
  active_ = frameTarget();
  activeViewport_ = {0, 0, static_cast<float>(active_.width), static_cast<float>(active_.height)};
}

// GL objects can be deleted only while their context is current, so that comes first and the owned
// resources are dropped here by hand. current_ is cleared only if it still points to this system,
// as a newer one may have taken its place.
RenderSystem::~RenderSystem() {
  context_.makeCurrent();
  temporaries_.clear();
  scaledFrame_.reset();
  quad_.reset();
  shadow_.reset();
  particleAlpha_.reset();
  particleAdd_.reset();
  fallback_.reset();
  if (emptyVao_) glDeleteVertexArrays(1, &emptyVao_);
  if (particleVao_) glDeleteVertexArrays(1, &particleVao_);
  if (particleVbo_) glDeleteBuffers(1, &particleVbo_);
  if (particleIbo_) glDeleteBuffers(1, &particleIbo_);
  releaseBuiltinShaders();
  releaseDefaultTextures();
  if (current_ == this) current_ = nullptr;
}

RenderSystem* RenderSystem::current() { return current_; }

RenderSystem* addRenderSystem(Engine& engine, GlContext& context) {
  auto rs = std::make_unique<RenderSystem>(context);
  // Taken before the move, which empties rs. The engine owns the system and the caller gets a
  // plain pointer.
  RenderSystem* p = rs.get();
  engine.addSystem(std::move(rs));
  engine.setScreenSize(context.width(), context.height());
  return p;
}

RenderTarget RenderSystem::frameTarget() const { return {context_.framebuffer(), context_.width(), context_.height()}; }

// The reduced size applies only while inFrame_ is set, because only then does render() stretch the
// picture to the frame afterwards. A camera rendered by hand outside that span draws straight into
// the final frame. The texture is made anew when the window size or scale changes.
RenderTarget RenderSystem::screenTarget() {
  if (!inFrame_ || quality_.resolutionScale >= 0.999f) return frameTarget();
  const RenderTarget f = frameTarget();
  const int w = std::max(1, static_cast<int>(f.width * quality_.resolutionScale));
  const int h = std::max(1, static_cast<int>(f.height * quality_.resolutionScale));
  if (!scaledFrame_ || scaledFrame_->width() != w || scaledFrame_->height() != h)
    scaledFrame_ = RenderTexture::create(w, h, 24, TextureFormat::RGBA8);
  return {scaledFrame_->framebuffer(), w, h};
}

void RenderSystem::beginFrame() {
  if (Engine::hasCurrent()) engine().setScreenSize(context_.width(), context_.height());
}

void RenderSystem::onQualityChanged(int level) {
  if (table_.empty()) return;
  // Levels outside the table are clamped: with three rows, 5 uses row 2 and -1 uses row 0.
  quality_ = table_[static_cast<size_t>(std::clamp(level, 0, static_cast<int>(table_.size()) - 1))];
  if (quality_.resolutionScale >= 0.999f) scaledFrame_.reset();
}

void RenderSystem::setQualityTable(std::vector<RenderQuality> table) {
  // An empty table is ignored, so the present rows stay in force.
  if (table.empty()) return;
  table_ = std::move(table);
  onQualityChanged(Engine::hasCurrent() ? engine().qualityLevel() : static_cast<int>(table_.size()) - 1);
}

// Ids count up from 1 and are not handed out again after a removal, so an old id cannot remove a
// newer overlay.
int RenderSystem::addOverlay(std::function<void()> draw) {
  overlays_.push_back({nextOverlay_, std::move(draw)});
  return nextOverlay_++;
}

void RenderSystem::removeOverlay(int id) {
  overlays_.erase(std::remove_if(overlays_.begin(), overlays_.end(), [id](const Overlay& o) { return o.id == id; }),
                  overlays_.end());
}

void RenderSystem::blitOutput(RenderTarget& target, Rect& viewport) const {
  if (inChain_) {
    target = chainOut_;
    viewport = chainViewport_;
  } else {
    target = frameTarget();
    viewport = {0, 0, static_cast<float>(target.width), static_cast<float>(target.height)};
  }
}

void RenderSystem::bindTarget(const RenderTarget& t, const Rect& vp) {
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glViewport(static_cast<GLint>(vp.x), static_cast<GLint>(vp.y), static_cast<GLsizei>(vp.width),
             static_cast<GLsizei>(vp.height));
}

void RenderSystem::render() {
  // While paused, stats_ and frame_ stand still too, so pooled temporaries do not age.
  if (paused_) return;
  const auto t0 = std::chrono::steady_clock::now();
  lastStats_ = stats_;
  stats_ = {};
  ++frame_;
  inFrame_ = true;
  gpu_.invalidate();
  // The scissor box also limits glClear and glBlitFramebuffer, so one left on by earlier drawing
  // would cut the picture.
  glDisable(GL_SCISSOR_TEST);
  if (scaledFrame_ && quality_.resolutionScale < 0.999f) {
    const RenderTarget s = screenTarget();
    glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  renderShadows();
  // The counters run through the whole frame and the shares come from subtraction: totals of 40
  // after shadows, 100 after cameras and 103 at the end give 40, 60 and 3.
  stats_.shadowDraws = stats_.drawCalls;
  stats_.shadowTriangles = stats_.triangles;

  auto& reg = RenderRegistry::get();
  // The loop runs over a copy because hooks may add or remove cameras in the registry. A camera
  // added meanwhile waits for the next frame.
  cameraOrder_.assign(reg.cameras.begin(), reg.cameras.end());
  // By depth, equal depths in registration order: an insertion sort, which (unlike stable_sort's
  // buffer) allocates nothing, over the few cameras there are.
  for (size_t i = 1; i < cameraOrder_.size(); ++i)
    for (size_t j = i; j > 0 && cameraOrder_[j]->depth < cameraOrder_[j - 1]->depth; --j)
      std::swap(cameraOrder_[j], cameraOrder_[j - 1]);
  for (size_t i = 0; i < cameraOrder_.size(); ++i) {
    Camera* c = cameraOrder_[i];
    // A camera disabled by an earlier camera's hooks this frame is skipped.
    if (std::find(reg.cameras.begin(), reg.cameras.end(), c) == reg.cameras.end()) continue;
    if (!c->gameObject().activeInHierarchy()) continue;
    renderCamera(*c);
  }

  stats_.viewDraws = stats_.drawCalls - stats_.shadowDraws;
  stats_.viewTriangles = stats_.triangles - stats_.shadowTriangles;
  const RenderTarget frame = frameTarget();
  if (scaledFrame_ && quality_.resolutionScale < 0.999f) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, scaledFrame_->framebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frame.fbo);
    glBlitFramebuffer(0, 0, scaledFrame_->width(), scaledFrame_->height(), 0, 0, frame.width, frame.height,
                      GL_COLOR_BUFFER_BIT, GL_LINEAR);
  }
  // Cleared before the overlays, so a camera drawn by one goes to the full-size frame and not to
  // the scaled picture, which has already been copied.
  inFrame_ = false;
  active_ = frame;
  activeViewport_ = {0, 0, static_cast<float>(frame.width), static_cast<float>(frame.height)};
  mirrored_ = false;
  // The target is bound again for each overlay because the one before may have left another. The
  // list is walked in place, so a draw function must not add or remove overlays.
  for (auto& o : overlays_) {
    bindTarget(frame, {0, 0, static_cast<float>(frame.width), static_cast<float>(frame.height)});
    o.draw();
    gpu_.invalidate();
  }
  stats_.overlayDraws = stats_.drawCalls - stats_.shadowDraws - stats_.viewDraws;
  stats_.overlayTriangles = stats_.triangles - stats_.shadowTriangles - stats_.viewTriangles;
  glBindVertexArray(0);
  glBindFramebuffer(GL_FRAMEBUFFER, frame.fbo);

  // Temporaries left unused for a few frames go.
  temporaries_.erase(std::remove_if(temporaries_.begin(), temporaries_.end(),
                                    [&](const Temporary& t) { return !t.inUse && frame_ - t.lastUsed > 3; }),
                     temporaries_.end());
  // Taken before glFinish, so the CPU time leaves out the wait for the GPU.
  const auto t1 = std::chrono::steady_clock::now();
  stats_.cpuFrameMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
  if (measureGpu_) {
    // Blocks until the GPU is done. The figure counts from t0, so it includes the CPU's share of
    // the frame.
    glFinish();
    stats_.gpuFrameMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
}

void RenderSystem::renderShadows() {
  // Reset before the early return, so that a frame without shadows does not keep the last frame's
  // map.
  view_.shadowParams = Vec4(0);
  view_.shadowTexture = 0;
  Light* sun = Light::sun();
  if (!quality_.shadows || !sun || !sun->shadows) return;
  Vec3 focus(0);
  // Without a main camera, the first active one in the registry that has no target of its own
  // takes its place.
  Camera* main = Camera::main();
  if (!main)
    for (Camera* c : RenderRegistry::get().cameras)
      if (!c->target() && c->gameObject().activeInHierarchy()) {
        main = c;
        break;
      }
  // The centre is pushed ahead of the camera, where the view is. A distance of 120 gives a radius
  // of 60 and a centre 48 m ahead, so the span runs from 12 m behind the camera to 108 m in front.
  // With no camera the centre is the world origin.
  const float radius = quality_.shadowDistance * 0.5f;
  if (main) focus = main->gameObject().position() + main->gameObject().forward() * radius * 0.8f;
  shadow_->ensure(quality_.shadowMapSize);
  ShadowMap::Viewer viewer;
  if (main) viewer = {main->gameObject().position(), main->projectionMatrix(), true};
  stats_.shadowCasters = shadow_->render(*this, RenderRegistry::get().batches, RenderRegistry::get().renderers,
                                        -sun->direction(), focus, radius, viewer);
  view_.shadowMatrix = shadow_->matrix();
  view_.shadowTexture = shadow_->texture();
  // Packed as strength, bias, size of one texel in texture coordinates (1/2048 for a 2048 map) and
  // filter: 2 for soft, 1 for hard. The filter value is 0 when there are no shadows.
  view_.shadowParams = Vec4(std::clamp(sun->shadowStrength, 0.0f, 1.0f), sun->shadowBias,
                            1.0f / static_cast<float>(shadow_->size()), quality_.softShadows ? 2.0f : 1.0f);
  gpu_.invalidate();
}

void RenderSystem::renderCamera(Camera& camera) {
  RenderTarget target;
  if (RenderTexture* t = camera.target()) {
    if (!t->created()) return;
    target = {t->framebuffer(), t->width(), t->height()};
  } else {
    target = screenTarget();
  }
  const Rect& r = camera.rect;
  const float x0 = std::clamp(r.x, 0.0f, 1.0f) * target.width, y0 = std::clamp(r.y, 0.0f, 1.0f) * target.height;
  const float x1 = std::clamp(r.x + r.width, 0.0f, 1.0f) * target.width;
  const float y1 = std::clamp(r.y + r.height, 0.0f, 1.0f) * target.height;
  // Edges are rounded, not sizes, so neighbouring cameras meet without a gap: on 1001 pixels two
  // halves become 0 to 501 and 501 to 1001.
  const Rect vp{std::round(x0), std::round(y0), std::round(x1) - std::round(x0), std::round(y1) - std::round(y0)};
  if (vp.width < 1 || vp.height < 1) return;
  Mat4 proj = camera.projectionMatrix();
  // Clipping at the target's edge moves the visible part of the projection.
  const float fullX = r.x * target.width, fullY = r.y * target.height;
  const float fullW = r.width * target.width, fullH = r.height * target.height;
  // Half a pixel of tolerance keeps plain rounding from triggering the crop.
  if (std::abs(fullX - vp.x) > 0.5f || std::abs(fullY - vp.y) > 0.5f || std::abs(fullW - vp.width) > 0.5f ||
      std::abs(fullH - vp.height) > 0.5f) {
    // Scales and shifts the projection so that the visible part fills the clipped viewport. On a
    // 1000 pixel target, x = -0.25 with width 1 leaves 750 pixels: the scale is 1.333 and the
    // shift -0.333, which moves the old -0.5 to -1 and keeps 1 at 1.
    const float sx = fullW / vp.width, sy = fullH / vp.height;
    const float cx = (fullX + fullW * 0.5f) - (vp.x + vp.width * 0.5f);
    const float cy = (fullY + fullH * 0.5f) - (vp.y + vp.height * 0.5f);
    const Mat4 crop = glm::translate(Mat4(1), Vec3(2 * cx / vp.width, 2 * cy / vp.height, 0)) *
                      glm::scale(Mat4(1), Vec3(sx, sy, 1));
    proj = crop * proj;
  }
  renderCameraInto(camera, target, vp, camera.worldToCameraMatrix(), proj, false, true);
}

bool RenderSystem::renderCameraToCube(Camera& camera, CubeRenderTexture& cube, int faceMask) {
  if (!cube.created()) return false;
  // Face orientations (pitch, yaw, roll); with the picture mirrored vertically, each face holds
  // what GL's cube sampling expects for world directions.
  static const Vec3 kFaces[6] = {{0, 90, 0}, {0, 270, 0}, {270, 0, 0}, {90, 0, 0}, {0, 0, 0}, {180, 0, 180}};
  const Vec3 pos = camera.gameObject().position();
  // Keeps near above zero and far beyond near, since a perspective matrix divides by their
  // difference.
  const float n = std::max(1e-4f, camera.nearClipPlane), f = std::max(n * 1.001f, camera.farClipPlane);
  // A square 90 degree view makes the six faces meet exactly, whatever the camera's own field of
  // view. The vertical flip reverses triangle winding, which is why mirrored is passed as true
  // below.
  const Mat4 proj = glm::scale(Mat4(1), Vec3(1, -1, 1)) * glm::perspective(90 * kDegToRad, 1.0f, n, f);
  for (int face = 0; face < 6; ++face) {
    // Bit i selects face i, so a mask of 5 draws faces 0 and 2.
    if (!(faceMask & (1 << face))) continue;
    const Quat rot = fromEuler(kFaces[face]);
    // Moves the world to the camera, undoes the face's rotation, then flips z because GL looks
    // along negative z. The camera's own rotation is not used.
    const Mat4 view = glm::scale(Mat4(1), Vec3(1, 1, -1)) * glm::mat4_cast(glm::inverse(rot)) *
                      glm::translate(Mat4(1), -pos);
    const RenderTarget t{cube.faceFramebuffer(face), cube.width(), cube.height()};
    renderCameraInto(camera, t, {0, 0, static_cast<float>(t.width), static_cast<float>(t.height)}, view, proj, true,
                     false);
  }
  return true;
}

void RenderSystem::renderCameraInto(Camera& camera, const RenderTarget& target, const Rect& vp, const Mat4& view,
                                    const Mat4& proj, bool mirrored, bool allowEffects) {
  ++stats_.camerasRendered;
  GameObject& obj = camera.gameObject();
  // These hooks run before the target is bound and the state saved, so what they bind does not
  // leak into this camera's picture.
  for (size_t i = 0; i < obj.componentCount(); ++i)
    if (auto* h = dynamic_cast<CameraHook*>(obj.component(i)); h && obj.component(i)->enabled())
      h->onPreRender(camera);

  // Chosen after the pre-render hooks, so a hook can still switch an effect on or off for this
  // picture. Effects past the sixteenth are left out.
  ImageEffect* effects[16];
  int effectCount = 0;
  if (allowEffects && quality_.postEffects)
    for (size_t i = 0; i < obj.componentCount() && effectCount < 16; ++i)
      if (auto* e = dynamic_cast<ImageEffect*>(obj.component(i)); e && obj.component(i)->enabled() && e->wantsImage())
        effects[effectCount++] = e;
  const bool hdr = camera.hdr && deviceCaps().halfFloatTargets;
  // HDR needs the detour even without effects, and the plain blit below then brings the picture to
  // the target.
  const bool intermediate = effectCount > 0 || hdr;
  const TextureFormat format = hdr ? TextureFormat::RGBAHalf : TextureFormat::RGBA8;

  const RenderTarget savedActive = active_;
  const Rect savedViewport = activeViewport_;
  const bool savedMirror = mirrored_;
  std::shared_ptr<RenderTexture> src;
  RenderTarget drawTarget = target;
  Rect drawVp = vp;
  if (intermediate) {
    src = getTemporary(static_cast<int>(vp.width), static_cast<int>(vp.height), 24, format);
    drawTarget = {src->framebuffer(), src->width(), src->height()};
    // The temporary is only as large as the viewport, so drawing starts at 0, 0; the real offset
    // returns through chainViewport_.
    drawVp = {0, 0, static_cast<float>(src->width()), static_cast<float>(src->height())};
  }
  active_ = drawTarget;
  activeViewport_ = drawVp;
  mirrored_ = mirrored;
  bindTarget(drawTarget, drawVp);
  setupView(camera, view, proj, drawTarget);
  clearTarget(camera, drawVp);
  drawScene(camera, mirrored);

  for (size_t i = 0; i < obj.componentCount(); ++i)
    if (auto* h = dynamic_cast<CameraHook*>(obj.component(i)); h && obj.component(i)->enabled()) {
      bindTarget(drawTarget, drawVp);
      gpu_.invalidate();
      h->onPostRender(camera);
    }
  gpu_.invalidate();

  if (intermediate) {
    // Saved because an effect may render another camera, which runs a chain of its own.
    const bool savedChain = inChain_;
    const RenderTarget savedOut = chainOut_;
    const Rect savedOutVp = chainViewport_;
    inChain_ = true;
    chainOut_ = target;
    chainViewport_ = vp;
    mirrored_ = false;
    if (effectCount == 0) {
      Graphics::blit(src.get(), nullptr, nullptr, 0);
    } else {
      std::shared_ptr<RenderTexture> cur = src;
      // With three effects the path is src to A, A to B, B to null, and blitOutput turns that null
      // into the real target. An intermediate goes back to the pool once it has been read, while
      // src is held until the loop ends.
      for (int i = 0; i < effectCount; ++i) {
        std::shared_ptr<RenderTexture> dst;
        if (i + 1 < effectCount) dst = getTemporary(src->width(), src->height(), 0, format);
        effects[i]->onRenderImage(cur.get(), dst.get());
        gpu_.invalidate();
        if (cur != src) releaseTemporary(cur);
        cur = dst;
      }
    }
    releaseTemporary(src);
    inChain_ = savedChain;
    chainOut_ = savedOut;
    chainViewport_ = savedOutVp;
  }
  active_ = savedActive;
  activeViewport_ = savedViewport;
  mirrored_ = savedMirror;
}

// Reuse needs an exact match in size, depth bits and format. The contents are not cleared, so a
// reused texture still holds its old picture. Entries in use are never dropped, so each call needs
// a matching releaseTemporary.
std::shared_ptr<RenderTexture> RenderSystem::getTemporary(int w, int h, int depthBits, TextureFormat format) {
  w = std::max(1, w);
  h = std::max(1, h);
  for (auto& t : temporaries_)
    if (!t.inUse && t.texture->width() == w && t.texture->height() == h && t.texture->depthBits() == depthBits &&
        t.texture->format() == format) {
      t.inUse = true;
      t.lastUsed = frame_;
      return t.texture;
    }
  temporaries_.push_back({RenderTexture::create(w, h, depthBits, format), true, frame_});
  return temporaries_.back().texture;
}

// Marks the entry free and restarts its age: released in frame 10, it can be reused through frame
// 13 and is dropped at the end of frame 14. A texture from outside the pool matches no entry.
void RenderSystem::releaseTemporary(const std::shared_ptr<RenderTexture>& tex) {
  for (auto& t : temporaries_)
    if (t.texture == tex) {
      t.inUse = false;
      t.lastUsed = frame_;
    }
}

}  // namespace nm
