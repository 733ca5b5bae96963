/*
 * Works out a camera's viewport, its matrices and the conversions between world points and pixels,
 * and passes render requests to the recorder and then the render system. targetSize feeds
 * pixelRect and effectiveAspect, and through them the projection and both conversions; nothing is
 * cached, so results follow the target's current size. Enabled cameras stand in RenderRegistry's
 * list, which main() searches.
 */
#include <algorithm>
#include "platform/render/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/engine.h"
#include "platform/render/registry.h"
#include "platform/render/render_recorder.h"
#include "platform/render/render_system.h"
#include "platform/render/texture.h"

namespace nm {

// The flag stays set even for a null t, so null selects the frame and does not fall back to
// targetTexture.
void Camera::setTargetTexture(std::shared_ptr<RenderTexture> t) {
  runtimeTarget_ = std::move(t);
  hasRuntimeTarget_ = true;
}

RenderTexture* Camera::target() const { return hasRuntimeTarget_ ? runtimeTarget_.get() : targetTexture.get(); }

namespace {
// With no target, render system or engine the size is 1 x 1, so that callers can still divide by
// it.
void targetSize(const Camera& c, int& w, int& h) {
  if (RenderTexture* t = c.target()) {
    w = t->width();
    h = t->height();
  } else if (RenderSystem* rs = RenderSystem::current()) {
    const RenderTarget f = rs->frameTarget();
    w = f.width;
    h = f.height;
  } else if (Engine::hasCurrent()) {
    w = engine().screenWidth();
    h = engine().screenHeight();
  } else {
    w = h = 1;
  }
}
}  // namespace

Rect Camera::pixelRect() const {
  int w, h;
  targetSize(*this, w, h);
  // Clipped to the target, as GL clips the viewport's drawing.
  const float x0 = std::clamp(rect.x, 0.0f, 1.0f), y0 = std::clamp(rect.y, 0.0f, 1.0f);
  // The far edge is clamped, not the width: x = -0.25 and width = 1 on 800 pixels run from 0 to
  // 0.75, which is 600 pixels.
  const float x1 = std::clamp(rect.x + rect.width, 0.0f, 1.0f), y1 = std::clamp(rect.y + rect.height, 0.0f, 1.0f);
  return {x0 * w, y0 * h, std::max(0.0f, x1 - x0) * w, std::max(0.0f, y1 - y0) * h};
}

// Stored unclipped, so a viewport may reach past the target; pixelRect clips it when read.
void Camera::setPixelRect(Rect px) {
  int w, h;
  targetSize(*this, w, h);
  rect = {px.x / static_cast<float>(w), px.y / static_cast<float>(h), px.width / static_cast<float>(w),
          px.height / static_cast<float>(h)};
}

int Camera::pixelWidth() const { return static_cast<int>(pixelRect().width + 0.5f); }
int Camera::pixelHeight() const { return static_cast<int>(pixelRect().height + 0.5f); }

float Camera::effectiveAspect() const {
  if (aspect > 0) return aspect;
  // The unclipped viewport's shape, so a viewport cut by the screen edge keeps its projection.
  int w, h;
  targetSize(*this, w, h);
  const float pw = rect.width * w, ph = rect.height * h;
  return ph > 0 ? pw / ph : 1.0f;
}

void Camera::render() {
  if (!RenderRecorder::recordCamera(*this, target())) return;
  if (RenderSystem* rs = RenderSystem::current()) rs->renderCamera(*this);
}

bool Camera::renderToCubemap(CubeRenderTexture& cube, int faceMask) {
  // When the recorder answers false nothing is drawn here, and the cube's own state is the answer.
  if (!RenderRecorder::recordCube(*this, cube, faceMask)) return cube.created();
  RenderSystem* rs = RenderSystem::current();
  return rs && rs->renderCameraToCube(*this, cube, faceMask);
}

Mat4 Camera::worldToCameraMatrix() const {
  const GameObject& o = gameObject();
  // Read right to left: move the camera to the origin, undo its rotation, then flip z, because the
  // object looks along +z and GL along -z. An unrotated camera at the origin takes (0, 0, 5) to
  // (0, 0, -5). The object's scale plays no part.
  return glm::scale(Mat4(1), Vec3(1, 1, -1)) * glm::mat4_cast(glm::inverse(o.rotation())) *
         glm::translate(Mat4(1), -o.position());
}

Mat4 Camera::projectionMatrix() const {
  const float a = effectiveAspect();
  // Near stays above zero and far beyond near, so neither projection divides by zero.
  const float n = std::max(1e-4f, nearClipPlane);
  const float f = std::max(n * 1.001f, farClipPlane);
  if (orthographic) return glm::ortho(-orthographicSize * a, orthographicSize * a, -orthographicSize, orthographicSize, n, f);
  return glm::perspective(std::clamp(fieldOfView, 0.01f, 179.0f) * kDegToRad, a, n, f);
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
  const Vec4 clip = projectionMatrix() * worldToCameraMatrix() * Vec4(world, 1);
  const Rect px = pixelRect();
  // Behind a perspective camera w is negative and x and y come out mirrored, so callers must check
  // that the returned z is positive.
  const Vec3 ndc = Vec3(clip) / (std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f);
  const float ahead = glm::dot(world - gameObject().position(), gameObject().forward());
  return {px.x + (ndc.x * 0.5f + 0.5f) * px.width, px.y + (ndc.y * 0.5f + 0.5f) * px.height, ahead};
}

void Camera::screenPointToRay(Vec2 pixel, Vec3& origin, Vec3& direction) const {
  const Rect px = pixelRect();
  const Vec2 ndc((pixel.x - px.x) / std::max(1.0f, px.width) * 2 - 1, (pixel.y - px.y) / std::max(1.0f, px.height) * 2 - 1);
  const Mat4 inv = glm::inverse(projectionMatrix() * worldToCameraMatrix());
  // Unprojects the pixel on the near and far planes, which serves both projections. The ray
  // therefore starts on the near plane, not at the camera.
  Vec4 a = inv * Vec4(ndc, -1, 1), b = inv * Vec4(ndc, 1, 1);
  const Vec3 pa = Vec3(a) / a.w, pb = Vec3(b) / b.w;
  origin = pa;
  direction = glm::normalize(pb - pa);
}

Camera* Camera::main() {
  for (Camera* c : RenderRegistry::get().cameras)
    if (c->gameObject().activeInHierarchy() && c->gameObject().compareTag("MainCamera")) return c;
  return nullptr;
}

void Camera::onEnable() { RenderRegistry::add(RenderRegistry::get().cameras, this); }
void Camera::onDisable() { RenderRegistry::remove(RenderRegistry::get().cameras, this); }
// Also covers a camera destroyed while enabled, whose pointer would otherwise stay in the list.
Camera::~Camera() { RenderRegistry::remove(RenderRegistry::get().cameras, this); }

}  // namespace nm
