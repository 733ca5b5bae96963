#include "platform/render/shadow_map.h"

#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/object.h"
#include "platform/render/builtin_shaders.h"
#include "platform/render/frustum.h"
#include "platform/render/gl.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_system.h"
#include "platform/render/screen_size.h"
#include "platform/render/shader.h"

namespace nm {

ShadowMap::~ShadowMap() {
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (texture_) glDeleteTextures(1, &texture_);
}

void ShadowMap::ensure(int size) {
  if (size == size_ && texture_) return;
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (texture_) glDeleteTextures(1, &texture_);
  size_ = size;
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture_, 0);
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

int ShadowMap::render(RenderSystem& rs, const std::vector<StaticBatch*>& batches,
                      const std::vector<MeshRenderer*>& renderers, Vec3 toSun, Vec3 focus, float radius,
                      const Viewer& viewer) {
  auto shader = builtinShader(BuiltinShader::ShadowDepth);
  if (!shader || !texture_) return 0;
  const ShaderPass& pass = *shader->pass(0);
  toSun = glm::normalize(toSun);
  const Vec3 up = std::abs(toSun.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  Mat4 view = glm::lookAt(focus + toSun * radius * 2.0f, focus, up);
  // Whole texels only, so the shadows do not crawl while the camera moves.
  const float texel = 2 * radius / static_cast<float>(size_);
  Vec4 o = view * Vec4(focus, 1);
  const Vec2 snap(std::floor(o.x / texel) * texel - o.x, std::floor(o.y / texel) * texel - o.y);
  view = glm::translate(Mat4(1), Vec3(snap, 0)) * view;
  const Mat4 proj = glm::ortho(-radius, radius, -radius, radius, 0.05f, radius * 4.0f);
  const Mat4 viewProj = proj * view;
  const Mat4 bias = glm::translate(Mat4(1), Vec3(0.5f)) * glm::scale(Mat4(1), Vec3(0.5f));
  matrix_ = bias * viewProj;

  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glViewport(0, 0, size_, size_);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.0f);
  rs.gpu().invalidate();
  rs.gpu().usePass(pass, false);
  ViewUniforms v;
  v.viewProj = viewProj;
  int drawn = 0;
  // Casters within reach of the focus; of those, what lies wholly outside the sun's box would
  // leave nothing in the map, so it is not drawn (or a batch's run passes over it).
  const float reach = radius * 1.8f;
  const Frustum box(viewProj);
  auto inReach = [&](const Bounds& b) {
    if (glm::length(b.center - focus) > reach + glm::length(b.extents)) return StaticBatch::kHidden;
    return box.visible(b) ? 0.0f : StaticBatch::kOutsideView;
  };
  // Batches first: a renderer found changed leaves its batch here and is drawn on its own below.
  for (StaticBatch* batch : batches) {
    if (!batch->gameObject().activeInHierarchy()) continue;
    const Mat4& rootToWorld = batch->gameObject().localToWorld();
    for (size_t g = 0; g < batch->groups().size(); ++g) {
      const StaticBatch::Group& group = batch->groups()[g];
      // Transparent groups (lamp glows) put nothing in the map.
      if (!group.castShadows || group.material->renderQueue() >= 2500 ||
          inReach(transformBounds(group.bounds, rootToWorld)) < 0)
        continue;
      runs_.clear();
      batch->collectRuns(g, rootToWorld, inReach, runs_);
      if (runs_.empty() || !batch->bind(g)) continue;
      rs.gpu().setModel(pass, v, rootToWorld, false);
      for (const StaticBatch::Run& run : runs_) {
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(run.firstIndex) * 4));
        rs.countDraw(run.indexCount / 3);
        ++drawn;
      }
    }
  }
  // The map holds outlines only, so a caster takes its low-detail mesh from several times the
  // size on screen at which the view does; nearer than that (the player's car under the camera)
  // its shadow is large and sharp enough to show the difference.
  auto detailSize = [&](const Bounds& b) {
    constexpr float kShadowDetailMargin = 4;
    if (!viewer.present) return std::numeric_limits<float>::max();
    return screenSize(b, glm::length(b.center - viewer.eye), viewer.proj) / kShadowDetailMargin;
  };
  for (MeshRenderer* r : renderers) {
    if (!r->castShadows) continue;
    MeshFilter* f = r->filter();
    if (!f || !f->mesh()) continue;
    // A part that its carrier casts (a far car's wheel) casts nothing of its own.
    if (MeshRenderer* cr = f->drawnCarrier(); cr && cr->castShadows) {
      const Bounds cb = cr->worldBounds();
      if (inReach(cb) >= 0 && f->carrier()->carries(*f, detailSize(cb))) continue;
    }
    const Bounds b = r->worldBounds();
    if (inReach(b) < 0) continue;
    Mesh* mesh = f->meshAt(detailSize(b));
    if (!mesh->bind()) continue;
    rs.gpu().setModel(pass, v, r->gameObject().localToWorld(), false);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mesh->indices.size()), GL_UNSIGNED_INT, nullptr);
    rs.countDraw(static_cast<int64_t>(mesh->triangleCount()));
    ++drawn;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindVertexArray(0);
  return drawn;
}

}  // namespace nm
