/*
 * Draws textured quads in two ways: Graphics::blit runs a material over a whole target, and
 * Immediate collects vertices between begin and end. Both finish in drawQuadWith, which streams
 * the geometry through one shared batch into the target that its caller has bound. Without a
 * current RenderSystem nothing is drawn. The batch, the copy material and the Immediate state are
 * plain statics without locking, so the code belongs on one thread.
 */
#include "platform/render/graphics.h"

#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/builtin_shaders.h"
#include "platform/render/device.h"
#include "platform/render/gl.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/render_recorder.h"
#include "platform/render/render_system.h"

namespace nm {

namespace {

// Keeps one material for plain copies and rebuilds it when builtinShader returns a different
// object from the one it was made with. The weak pointer notes that shader without owning it.
std::shared_ptr<Material>& copyMaterial() {
  static std::shared_ptr<Material> m;
  static std::weak_ptr<Shader> made;
  auto s = builtinShader(BuiltinShader::Copy);
  if (!m || made.lock() != s) {
    m = std::make_shared<Material>(s);
    made = s;
  }
  return m;
}

// A texture handed to a material for one draw only: not owned.
std::shared_ptr<Texture> borrowed(Texture* t) { return std::shared_ptr<Texture>(std::shared_ptr<Texture>(), t); }

// Vertex and index storage that is filled again for each draw; its GL names are made on first use.
struct QuadBatch {
  std::vector<float> verts;  // 12 floats a vertex
  std::vector<uint32_t> indices;
  unsigned vao = 0, vbo = 0, ibo = 0;
  unsigned generation = 0;
  void ensure() {
    // Names made in an earlier context mean nothing in this one (that context is gone with them).
    if (vao && generation == contextGeneration()) return;
    generation = contextGeneration();
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // The vertex array remembers its index buffer, so draw() gets ibo back by binding vao. The
    // array buffer binding is not remembered, which is why draw() binds vbo again.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    setStreamedVertexLayout();
    glBindVertexArray(0);
  }
  void draw() {
    ensure();
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // Specifying the whole store anew lets the driver hand out fresh memory rather than wait for
    // an earlier draw that still reads the old one.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(float)), verts.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(), GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
  }
};

QuadBatch& batch() {
  static QuadBatch b;
  return b;
}

// Draws with a given model-view-projection matrix. The model matrix must be invertible, since the
// view-projection is derived from it.
void drawQuadWith(RenderSystem& rs, Material& m, const ShaderPass& pass, const Mat4& mvp, const Mat4& model,
                  const std::vector<float>& verts, const std::vector<uint32_t>& indices, bool forceNoDepth) {
  auto& b = batch();
  b.verts = verts;
  b.indices = indices;
  GpuState& g = rs.gpu();
  // Other code may have changed GL state since the last draw, so the cache is dropped and usePass
  // sends everything.
  g.invalidate();
  g.usePass(pass, rs.activeTargetMirrored());
  // Has to follow usePass, which would otherwise set these again from the pass. Culling goes off
  // along with depth.
  if (forceNoDepth) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
  }
  // Works on a copy, so the camera's own uniforms stay as they are.
  ViewUniforms v = rs.viewUniforms();
  // Solved so that setModel, which multiplies viewProj by model, arrives back at mvp.
  v.viewProj = mvp * glm::inverse(model);
  g.setView(pass, v);
  g.setMaterial(pass, *m.shader(), &m);
  g.setModel(pass, v, model, false);
  b.draw();
  rs.countDraw(static_cast<int64_t>(indices.size() / 3));
  // The settings forced above are unknown to the cache, so the next draw must not rely on it.
  g.invalidate();
}

// The pass itself, unrecorded (an in-place pass copies through a temporary first).
void drawBlit(RenderTexture* source, RenderTexture* destination, Material* material, int passIndex);

}  // namespace

namespace Graphics {

void blit(RenderTexture* source, RenderTexture* destination, Material* material, int passIndex) {
  // The recorder sees the call first, and false from it ends the blit with nothing drawn. Without
  // a material the pass index is always 0.
  if (!RenderRecorder::recordBlit(source, destination, material, material ? passIndex : 0)) return;
  drawBlit(source, destination, material, passIndex);
}

}  // namespace Graphics

namespace {

void drawBlit(RenderTexture* source, RenderTexture* destination, Material* material, int passIndex) {
  RenderSystem* rs = RenderSystem::current();
  if (!rs) return;
  Material* m = material ? material : copyMaterial().get();
  if (!m || !m->shader()) return;
  const ShaderPass* pass = m->shader()->pass(material ? passIndex : 0);
  if (!pass) {
    logInfo("blit: the shader " + m->shader()->name() + " has no pass " + std::to_string(passIndex));
    return;
  }
  std::shared_ptr<RenderTexture> tmp;
  if (source && source == destination) {
    if (!source->created()) return;
    tmp = rs->getTemporary(source->width(), source->height(), 0, source->format());
    if (pass->state.blend == BlendMode::Off) {
      // The pass covers every pixel without reading what is there: draw it into the temporary
      // and let the two trade pictures, instead of copying the source first.
      drawBlit(source, tmp.get(), material, passIndex);
      // Must come before the release: the temporary goes back holding the old picture, while the
      // destination has the new one.
      destination->swapColor(*tmp);
      rs->releaseTemporary(tmp);
      return;
    }
    // A blending pass draws over the picture: it reads a copy of it.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source->framebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, tmp->framebuffer());
    glBlitFramebuffer(0, 0, source->width(), source->height(), 0, 0, tmp->width(), tmp->height(),
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    source = tmp.get();
  }
  RenderTarget t;
  Rect vp;
  // Noted before bindTarget replaces it, so that it can be bound again at the end.
  const RenderTarget saved = rs->activeTarget();
  if (destination) {
    if (!destination->created()) return;
    t = {destination->framebuffer(), destination->width(), destination->height()};
    vp = {0, 0, static_cast<float>(t.width), static_cast<float>(t.height)};
  } else {
    rs->blitOutput(t, vp);
  }
  rs->bindTarget(t, vp);
  // A scissor rectangle left over from earlier drawing would cut off part of the quad.
  glDisable(GL_SCISSOR_TEST);

  // Names made once: "_MainTex_TexelSize" is past the short-string buffer, and a pass runs many
  // times a frame.
  static const std::string kMainTex = "_MainTex", kTexelSize = "_MainTex_TexelSize";
  MaterialValue previous;
  const MaterialValue* had = m->find(kMainTex);
  // Copied by value, because setting the texture below may change the entry that had points to.
  if (had) previous = *had;
  if (source) {
    m->setTexture(kMainTex, borrowed(source));
    // A 256 x 128 source gives (1/256, 1/128, 256, 128).
    m->setVector(kTexelSize, Vec4(1.0f / source->width(), 1.0f / source->height(), source->width(),
                                            source->height()));
  }
  // The corners of the unit square, with normal -z, uv equal to position, and white.
  static const std::vector<float> quad = {0, 0, 0, 0, 0, -1, 0, 0, 1, 1, 1, 1, 0, 1, 0, 0, 0, -1, 0, 1, 1, 1, 1, 1,
                                          1, 1, 0, 0, 0, -1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, -1, 1, 0, 1, 1, 1, 1};
  static const std::vector<uint32_t> idx = {0, 1, 2, 2, 3, 0};
  ViewUniforms& v = rs->viewUniforms();
  const Vec4 savedScreen = v.screen;
  // Set before the draw because drawQuadWith copies these uniforms; shaders then see the size of
  // the blit's target rather than the camera's.
  v.screen = Vec4(t.width, t.height, 1.0f / t.width, 1.0f / t.height);
  // Maps 0..1 to the full -1..1 of clip space, so the unit square fills the viewport.
  const Mat4 ortho = glm::ortho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
  drawQuadWith(*rs, *m, *pass, ortho, Mat4(1), quad, idx, true);
  v.screen = savedScreen;
  // The material must not keep the borrowed pointer, which does not hold the source alive.
  if (source) {
    if (had)
      m->setTexture(kMainTex, previous.texture);
    else
      m->setTexture(kMainTex, nullptr);
  }
  if (tmp) rs->releaseTemporary(tmp);
  rs->bindTarget(saved, rs->activeViewport());
}

}  // namespace

namespace Graphics {

// Returns nullptr when there is no current render system, so callers must check.
std::shared_ptr<RenderTexture> getTemporary(int w, int h, int depthBits, TextureFormat format) {
  RenderSystem* rs = RenderSystem::current();
  return rs ? rs->getTemporary(w, h, depthBits, format) : nullptr;
}

void releaseTemporary(const std::shared_ptr<RenderTexture>& t) {
  if (RenderSystem* rs = RenderSystem::current()) rs->releaseTemporary(t);
}

}  // namespace Graphics

namespace Immediate {
namespace {
// Until custom is set, end() draws with the camera's view and projection. After that, a popMatrix
// back to an earlier state is the one way to clear it.
struct State {
  Mat4 model{1};
  Mat4 proj{1};
  bool ortho = false;
  bool custom = false;  // model or projection given here
};
std::vector<State> stack;
State cur;
Material* material = nullptr;
int passIndex = 0;
Color colour{1, 1, 1, 1};
Vec2 uv{0};
std::vector<float> verts;
std::vector<uint32_t> indices;
}  // namespace

// Saves the projection and both flags along with the model matrix.
void pushMatrix() { stack.push_back(cur); }
void popMatrix() {
  if (stack.empty()) return;
  cur = stack.back();
  stack.pop_back();
}
void loadOrtho() {
  cur.proj = glm::ortho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
  cur.model = Mat4(1);
  cur.ortho = true;
  cur.custom = true;
}
// Also stops the use of the camera's matrices: end() then takes the projection stored here, which
// is the identity if none was loaded.
void loadIdentity() {
  cur.model = Mat4(1);
  cur.custom = true;
}
void multMatrix(const Mat4& m) {
  // The newest matrix is multiplied on the right, so it acts on the vertices first.
  cur.model = cur.model * m;
  cur.custom = true;
}
void loadProjectionMatrix(const Mat4& p) {
  cur.proj = p;
  cur.ortho = false;
  cur.custom = true;
}
// Keeps the material's address without owning it, so the material must live until end(). Colour
// and uv carry over from earlier batches.
void begin(Material& m, int pass) {
  material = &m;
  passIndex = pass;
  verts.clear();
  indices.clear();
}
void color(Color c) { colour = c; }
void texCoord(Vec2 t) { uv = t; }
void vertex(Vec3 p) {
  // Takes the current uv and colour, so both have to be set before the vertex they belong to.
  verts.insert(verts.end(), {p.x, p.y, p.z, 0, 0, -1, uv.x, uv.y, colour.r, colour.g, colour.b, colour.a});
  const uint32_t n = static_cast<uint32_t>(verts.size() / 12);
  // Every fourth vertex completes a quad of two triangles: the eighth adds 4, 5, 6, 6, 7, 4.
  // Vertices left over after the last full quad are in no triangle.
  if (n % 4 == 0) indices.insert(indices.end(), {n - 4, n - 3, n - 2, n - 2, n - 1, n - 4});
}
void end() {
  RenderSystem* rs = RenderSystem::current();
  Material* m = material;
  // Cleared at once, so that a second end() without a begin() draws nothing.
  material = nullptr;
  if (!rs || !m || !m->shader() || indices.empty()) return;
  const ShaderPass* pass = m->shader()->pass(passIndex);
  if (!pass) return;
  Mat4 proj = cur.custom ? cur.proj : rs->viewUniforms().proj;
  // With custom matrices the view is the identity, so a caller's projection must already include
  // any camera transform.
  const Mat4 view = cur.custom && cur.ortho ? Mat4(1) : (cur.custom ? Mat4(1) : rs->viewUniforms().view);
  // A cube face is drawn mirrored; ortho quads follow so that they land the way round they read.
  if (cur.ortho && rs->activeTargetMirrored()) proj = glm::scale(Mat4(1), Vec3(1, -1, 1)) * proj;
  const Mat4 model = cur.custom ? cur.model : Mat4(1);
  // drawQuadWith binds no target itself, so the active one is bound again first.
  rs->bindTarget(rs->activeTarget(), rs->activeViewport());
  drawQuadWith(*rs, *m, *pass, proj * view * model, model, verts, indices, cur.ortho);
}

}  // namespace Immediate

}  // namespace nm
