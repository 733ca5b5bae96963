// Drawing one camera view: clearing, opaque geometry, the sky, transparent geometry, particles.
#include <algorithm>

#include "platform/core/engine.h"
#include "platform/render/builtin_shaders.h"
#include "platform/render/camera.h"
#include "platform/render/draw_item.h"
#include "platform/render/frustum.h"
#include "platform/render/gl.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/registry.h"
#include "platform/render/render_system.h"
#include "platform/render/screen_size.h"
#include "platform/render/static_batch.h"

namespace nm {

namespace {

// Gives callers a reference they can use without a null check: with no active settings, a
// default-built set answers, created once and kept for the life of the program.
const RenderSettings& settingsOrDefault() {
  static RenderSettings defaults;
  const RenderSettings* s = RenderSettings::active();
  return s ? *s : defaults;
}

Vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }

// Builds a soft white dot in code and shares it through a weak pointer. The texture lives only as
// long as something else, such as a particle material, holds it; a call after that builds it
// again.
std::shared_ptr<Texture> particleSprite() {
  static std::weak_ptr<Texture> cached;
  if (auto t = cached.lock()) return t;
  const int n = 32;
  std::vector<unsigned char> px(n * n * 4);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
      const float r = std::sqrt(dx * dx + dy * dy);
      // Alpha falls from the centre to zero at the inscribed circle, and the corners, where r
      // exceeds 1, clamp to 0. The curve a * a * (3 - 2 * a) flattens both ends: r = 0.5 gives a =
      // 0.5, then 0.25 * 2 = 0.5, stored as 127.
      const float a = std::clamp(1.0f - r, 0.0f, 1.0f);
      unsigned char* p = &px[(y * n + x) * 4];
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<unsigned char>(a * a * (3 - 2 * a) * 255);
    }
  auto t = std::make_shared<Texture2D>(n, n, px.data(), true);
  // Keeps filtering at the sprite's border from blending in texels of the opposite edge.
  t->setWrap(TextureWrap::Clamp);
  cached = t;
  return t;
}

}  // namespace

// Fills view_, which the other steps read: clearTarget takes the horizon colour from it, drawScene
// the matrices and the eye. It has to run before them for each camera.
void RenderSystem::setupView(Camera& camera, const Mat4& view, const Mat4& proj, const RenderTarget& target) {
  const RenderSettings& s = settingsOrDefault();
  view_.view = view;
  view_.proj = proj;
  view_.viewProj = proj * view;
  view_.cameraPos = camera.gameObject().position();
  view_.origin = renderOrigin(view_.cameraPos);
  view_.time = Engine::hasCurrent() ? static_cast<float>(engine().clock().time()) : 0.0f;
  if (Light* sun = Light::sun()) {
    // Negated, so the stored vector points towards the sun and not along its rays.
    view_.sunDir = -glm::normalize(sun->direction());
    view_.sunColor = rgb(sun->color) * sun->intensity;
  } else {
    // With no sun the colour is black, so the direction adds no sunlight; it is still a unit
    // vector, so shader maths on it stays well defined.
    view_.sunDir = glm::normalize(Vec3(0.3f, 1, 0.2f));
    view_.sunColor = Vec3(0);
  }
  view_.ambientSky = rgb(s.ambientSkyColor) * s.ambientIntensity;
  view_.ambientGround = rgb(s.ambientGroundColor) * s.ambientIntensity;
  view_.fogColor = Vec4(rgb(s.fogColor), 1);
  // Fog ends no farther than the draw distance, so geometry is fully fogged where it is cut off.
  // With fogEnd 500 and a draw distance of 300, the end becomes 300, the start at most 270, and
  // the third parameter 1/30 when the start is 270.
  const float fogEnd = std::min(s.fogEnd, quality_.drawDistance);
  const float fogStart = std::min(s.fogStart, fogEnd * 0.9f);
  // The last component is the on switch: 1 with fog, and all four are 0 without. The floor of 1e-3
  // keeps the division finite when start and end meet.
  view_.fogParams = s.fog ? Vec4(fogStart, fogEnd, 1.0f / std::max(1e-3f, fogEnd - fogStart), 1) : Vec4(0);
  view_.screen = Vec4(target.width, target.height, 1.0f / target.width, 1.0f / target.height);
  view_.skyTop = rgb(s.skyTopColor);
  view_.skyHorizon = rgb(s.skyHorizonColor);
  view_.skyGround = rgb(s.skyGroundColor);
  view_.sunSize = s.sunSize;
}

void RenderSystem::clearTarget(Camera& camera, const Rect& vp) {
  if (camera.clearFlags == ClearFlags::Nothing) return;
  // glClear ignores the viewport but obeys the scissor box, so this confines the clear to the
  // camera's own rectangle of the target.
  glEnable(GL_SCISSOR_TEST);
  glScissor(static_cast<GLint>(vp.x), static_cast<GLint>(vp.y), static_cast<GLsizei>(vp.width),
            static_cast<GLsizei>(vp.height));
  // The write masks apply to glClear too; a mask left off by an earlier pass would leave old depth
  // or colour in place.
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  GLbitfield bits = GL_DEPTH_BUFFER_BIT;
  if (camera.clearFlags == ClearFlags::SolidColor) {
    const Color& c = camera.backgroundColor;
    glClearColor(c.r, c.g, c.b, c.a);
    bits |= GL_COLOR_BUFFER_BIT;
  } else if (camera.clearFlags == ClearFlags::Skybox) {
    glClearColor(view_.skyHorizon.x, view_.skyHorizon.y, view_.skyHorizon.z, 1);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  glClear(bits);
  glDisable(GL_SCISSOR_TEST);
  // The masks and scissor were changed directly in GL, so what gpu_ remembers of the state no
  // longer holds.
  gpu_.invalidate();
}

// Gathers the visible items from batches and single renderers into items_, sorts them, then draws
// opaque, sky, transparent and particles in that order. view_ must already describe this camera.
void RenderSystem::drawScene(Camera& camera, bool mirrored) {
  items_.clear();
  const Frustum frustum(view_.viewProj);
  const Vec3 eye = view_.cameraPos;
  const float reach = std::min(quality_.drawDistance, camera.farClipPlane);
  // Static batches first: a renderer found changed leaves its batch here and is listed on its
  // own in time for the loop below.
  auto nearestInView = [&](const Bounds& b) {
    // Distance from the eye to the box's bounding sphere, 0 when the eye is inside it. A centre 50
    // away with a radius of 10 gives 40, so a large object stays listed while its near side is in
    // reach.
    const float nearest = std::max(0.0f, glm::length(b.center - eye) - glm::length(b.extents));
    if (nearest > reach) return StaticBatch::kHidden;
    return frustum.visible(b) ? nearest : StaticBatch::kOutsideView;
  };
  for (StaticBatch* batch : RenderRegistry::get().batches) {
    if (!batch->gameObject().activeInHierarchy()) continue;
    const Mat4& rootToWorld = batch->gameObject().localToWorld();
    for (size_t g = 0; g < batch->groups().size(); ++g) {
      const StaticBatch::Group& group = batch->groups()[g];
      Material* m = group.material.get();
      // The layer is masked to 0..31 to keep the shift in range; layer 5 tests bit 32 of the
      // culling mask.
      if (!(camera.cullingMask & (1 << (group.layer & 31))) || !m->shader()) continue;
      if (nearestInView(transformBounds(group.bounds, rootToWorld)) < 0) continue;
      runs_.clear();
      batch->collectRuns(g, rootToWorld, nearestInView, runs_);
      // Batch items carry no renderer or mesh; the batch pointer is what sends them down the other
      // branch when drawing. Their nearest distance also serves as sorting distance.
      for (const StaticBatch::Run& run : runs_)
        items_.push_back({nullptr, nullptr, m, m->shader().get(), run.firstIndex, run.indexCount, m->renderQueue(),
                          run.nearest, run.nearest, run.nearest, m->plainMainTex(), batch, static_cast<uint32_t>(g)});
    }
  }
  for (MeshRenderer* r : RenderRegistry::get().renderers) {
    GameObject& o = r->gameObject();
    if (!o.activeInHierarchy() || !(camera.cullingMask & (1 << (o.layer() & 31)))) continue;
    MeshFilter* f = r->filter();
    Mesh* full = f ? f->mesh().get() : nullptr;
    if (!full || full->indices.empty()) continue;
    // A part that its carrier draws (a far car's wheel) is not drawn on its own.
    if (MeshRenderer* cr = f->drawnCarrier()) {
      // The part is skipped only when the carrier itself passes this camera's layer mask and view
      // test; otherwise the part would vanish along with a carrier that is not drawn.
      const Bounds cb = cr->worldBounds();
      if ((camera.cullingMask & (1 << (cr->gameObject().layer() & 31))) && nearestInView(cb) >= 0 &&
          f->carrier()->carries(*f, screenSize(cb, glm::length(cb.center - eye), view_.proj)))
        continue;
    }
    const Bounds b = r->worldBounds();
    const float nearest = nearestInView(b);
    if (nearest < 0) continue;
    const float dist = glm::length(b.center - eye);
    // The detail level follows the size on screen, measured with the distance to the centre. Its
    // submesh numbers index the renderer's materials, so the levels of a mesh need the same
    // submesh order.
    Mesh* mesh = f->meshAt(screenSize(b, dist, view_.proj));
    for (size_t i = 0; i < mesh->subMeshCount(); ++i) {
      const SubMesh sm = mesh->subMesh(i);
      if (!sm.indexCount) continue;
      Material* m = r->material(i);
      if (!m || !m->shader()) {
        // A missing material or shader draws with one shared fallback material, made the first
        // time it is needed.
        auto& fb = fallback_;
        if (!fb) fb = std::make_shared<Material>(builtinShader(BuiltinShader::Fallback));
        m = fb.get();
        if (!m->shader()) continue;
      }
      items_.push_back({r, mesh, m, m->shader().get(), sm.firstIndex, sm.indexCount, m->renderQueue(), dist,
                        nearest, nearest, m->plainMainTex()});
    }
  }
  // Each material's nearest item, for every item of it: a few materials, many items.
  groupNearest_.clear();
  for (const DrawItem& it : items_) {
    auto g = std::find_if(groupNearest_.begin(), groupNearest_.end(),
                          [&](const auto& e) { return e.first == it.material; });
    if (g == groupNearest_.end())
      groupNearest_.emplace_back(it.material, it.nearest);
    else
      g->second = std::min(g->second, it.nearest);
  }
  for (DrawItem& it : items_)
    for (const auto& [material, nearest] : groupNearest_)
      if (material == it.material) it.group = nearest;
  // Opaque geometry goes nearest first, a material at a time: the rasteriser tests depth before
  // it shades, so what lies behind something already drawn costs next to nothing, while keeping
  // a material's draws together spares the driver a fresh copy of its values for every draw.
  // Materials go in the order of their nearest item, their items nearest first. Transparent
  // geometry goes farthest first, as blending needs.
  std::sort(items_.begin(), items_.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.queue != b.queue) return a.queue < b.queue;
    // From 2500 up an item counts as transparent, the same limit drawRange uses; the two must stay
    // equal.
    if (a.queue >= 2500) return a.distance > b.distance;
    // If A has items at 5 and 40 and B one at 10, the groups are 5 and 10 and the order is A5,
    // A40, B10. The pointer comparison after this keeps two materials with equal groups from
    // interleaving.
    if (a.group != b.group) return a.group < b.group;
    if (a.material != b.material) return a.material < b.material;
    return a.nearest < b.nearest;
  });

  unsigned lastProgram = 0;
  const Material* lastMaterial = nullptr;
  auto drawRange = [&](bool transparent) {
    for (const DrawItem& it : items_) {
      if ((it.queue >= 2500) != transparent) continue;
      const ShaderPass* pass = it.shader->pass(0, it.plainMainTex);
      if (!pass) continue;
      gpu_.usePass(*pass, mirrored);
      // Uniform values belong to a program, so a new program needs the view again, and clearing
      // lastMaterial makes the material be sent again even if it is the same one.
      if (pass->program != lastProgram) {
        gpu_.setView(*pass, view_);
        lastProgram = pass->program;
        lastMaterial = nullptr;
      }
      if (it.material != lastMaterial) {
        gpu_.setMaterial(*pass, *it.shader, it.material);
        lastMaterial = it.material;
      }
      if (it.batch) {
        gpu_.setModel(*pass, view_, it.batch->gameObject().localToWorld(), it.batch->groups()[it.batchGroup].receiveShadows);
        if (!it.batch->bind(it.batchGroup)) continue;
      } else {
        gpu_.setModel(*pass, view_, it.renderer->gameObject().localToWorld(), it.renderer->receiveShadows);
        if (!it.mesh->bind()) continue;
      }
      // The last argument is a byte offset into the bound index buffer: 32-bit indices, so
      // firstIndex 300 becomes 1200.
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(it.indexCount), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(static_cast<uintptr_t>(it.firstIndex) * 4));
      countDraw(it.indexCount / 3);
    }
  };
  drawRange(false);
  if (camera.clearFlags == ClearFlags::Skybox) {
    drawSky(camera, mirrored);
    // The sky bound its own program, so the transparent range must start by sending view and
    // material afresh.
    lastProgram = 0;
  }
  drawRange(true);
  drawParticles(camera, mirrored);
  // Leaves no vertex array bound, so a later index buffer binding cannot alter the last one used.
  glBindVertexArray(0);
}

// Draws a single triangle with no vertex buffer; GL still needs a vertex array bound, hence
// emptyVao_.
void RenderSystem::drawSky(Camera&, bool mirrored) {
  auto sky = builtinShader(BuiltinShader::Sky);
  if (!sky) return;
  const ShaderPass& pass = *sky->pass(0);
  gpu_.usePass(pass, mirrored);
  gpu_.setView(pass, view_);
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  countDraw(1);
}

// Rebuilds the quads of each visible system on the CPU, facing the camera, and draws one system
// per call.
void RenderSystem::drawParticles(Camera& camera, bool mirrored) {
  // The first two columns of the inverse view are the camera's right and up axes in world space.
  const Mat4 camWorld = glm::inverse(view_.view);
  const Vec3 right = glm::normalize(Vec3(camWorld[0]));
  const Vec3 up = glm::normalize(Vec3(camWorld[1]));
  const Vec3 eye = view_.cameraPos;
  for (ParticleSystem* ps : RenderRegistry::get().particles) {
    GameObject& o = ps->gameObject();
    if (!o.activeInHierarchy() || ps->particleCount() == 0) continue;
    if (!(camera.cullingMask & (1 << (o.layer() & 31)))) continue;
    particleVerts_.clear();
    particleIndices_.clear();
    for (const auto& p : ps->particles()) {
      const float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
      const float size = ps->startSize + (ps->endSize - ps->startSize) * t;
      const Color c = blend(ps->startColor, ps->endColor, t);
      const Vec3 pos = ps->worldPosition(p);
      Vec3 ax = right * (size * 0.5f), ay = up * (size * 0.5f);
      if (ps->stretch > 0) {
        const Vec3 v = ps->worldSpace ? p.velocity : o.transformDirection(p.velocity);
        const float speed = glm::length(v);
        if (speed > 1e-4f) {
          const Vec3 dir = v / speed;
          Vec3 side = glm::cross(dir, glm::normalize(pos - eye));
          // A particle flying along the line of sight gives a cross product near zero, which
          // cannot be normalised; the camera's right axis stands in.
          if (glm::length(side) < 1e-4f) side = right;
          ax = glm::normalize(side) * (size * 0.5f);
          // The quad grows along its travel with speed: size 0.2, speed 10 and stretch 0.05 give a
          // half length of 0.1 + 0.25 = 0.35.
          ay = dir * (size * 0.5f + speed * ps->stretch * 0.5f);
        }
      }
      // A vertex is 12 floats: position 3, normal 3, texture coordinate 2, colour 4. The third
      // particle finds 96 floats, so its indices start at 8.
      const uint32_t base = static_cast<uint32_t>(particleVerts_.size() / 12);
      const Vec3 corners[4] = {pos - ax - ay, pos - ax + ay, pos + ax + ay, pos + ax - ay};
      const Vec2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
      for (int k = 0; k < 4; ++k)
        particleVerts_.insert(particleVerts_.end(), {corners[k].x, corners[k].y, corners[k].z, 0, 0, -1, uv[k].x,
                                                     uv[k].y, c.r, c.g, c.b, c.a});
      particleIndices_.insert(particleIndices_.end(), {base, base + 1, base + 2, base + 2, base + 3, base});
    }
    Material* m = ps->material.get();
    int passIndex = 0;
    if (!m) {
      // Systems without a material share one of two built-in ones, by blending kind; the additive
      // one uses pass 1 of the particle shader, the other pass 0.
      auto& dm = ps->additive ? particleAdd_ : particleAlpha_;
      if (!dm) {
        dm = std::make_shared<Material>(builtinShader(BuiltinShader::Particle));
        dm->setTexture("_MainTex", particleSprite());
      }
      m = dm.get();
      passIndex = ps->additive ? 1 : 0;
    }
    if (!m->shader()) continue;
    const ShaderPass* pass = m->shader()->pass(passIndex);
    if (!pass) continue;
    gpu_.usePass(*pass, mirrored);
    gpu_.setView(*pass, view_);
    gpu_.setMaterial(*pass, *m->shader(), m);
    // The corners are already in world space, so the model matrix is the identity.
    gpu_.setModel(*pass, view_, Mat4(1), false);
    glBindVertexArray(particleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleVerts_.size() * sizeof(float)),
                 particleVerts_.data(), GL_STREAM_DRAW);
    // The index buffer binding is part of the vertex array's state, so this fills the buffer
    // attached to particleVao_, which must be bound first.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleIndices_.size() * 4),
                 particleIndices_.data(), GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(particleIndices_.size()), GL_UNSIGNED_INT, nullptr);
    countDraw(static_cast<int64_t>(particleIndices_.size() / 3));
  }
}

}  // namespace nm
