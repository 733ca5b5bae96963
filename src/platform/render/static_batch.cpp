/*
 * Merges the sub-meshes of qualifying renderers below a root into one vertex and index buffer per
 * group, and hands them back when the batch is switched off. onEnable runs build, which picks the
 * renderers, sorts their sub-meshes into groups, uploads each group and then takes the renderers
 * out of RenderRegistry. From then on the draw code calls collectRuns and bind per group;
 * collectRuns uses unchanged and releaseMember to let go of members that no longer match. A
 * renderer's batch_ pointer and its place in the registry's renderer list change together, so it
 * is drawn either by its batch or on its own.
 */
#include "platform/render/static_batch.h"

#include <limits>
#include <string_view>

#include "platform/core/object.h"
#include "platform/core/type_registry.h"
#include "platform/render/gl.h"
#include "platform/render/gpu_state.h"
#include "platform/render/material.h"
#include "platform/render/registry.h"
#include "platform/render/render_system.h"

namespace nm {

namespace {

// What may sit on a baked object or between it and the root: nothing that runs code or
// simulates, so nothing that moves it. Colliders without a body never move their object.
bool holdsOnlyStillParts(const GameObject& o) {
  static constexpr std::string_view kStill[] = {"MeshFilter",     "MeshRenderer",    "BoxCollider",
                                                "SphereCollider", "CapsuleCollider", "MeshCollider"};
  for (size_t i = 0; i < o.componentCount(); ++i) {
    const TypeInfo* t = o.component(i)->typeInfo();
    // A component without type information counts as unknown and disqualifies the object too; an
    // object with no components passes.
    if (!t || std::find(std::begin(kStill), std::end(kStill), t->name) == std::end(kStill)) return false;
  }
  return true;
}

// A NaN in either vector fails the comparison, so a broken pose counts as moved.
bool close(const Vec4& a, const Vec4& b, float tolerance) {
  const Vec4 d = glm::abs(a - b);
  return d.x <= tolerance && d.y <= tolerance && d.z <= tolerance && d.w <= tolerance;
}

}  // namespace

StaticBatch::~StaticBatch() { unbake(); }

// Without a render system build leaves built_ false; the batch is then not registered and its
// renderers go on drawing themselves.
void StaticBatch::onEnable() {
  build();
  if (built_) RenderRegistry::add(RenderRegistry::get().batches, this);
}

void StaticBatch::onDisable() { unbake(); }
void StaticBatch::onDestroy() { unbake(); }

// A renderer with several sub-meshes has a member for each, possibly in different groups, so they
// are counted once by pointer.
int StaticBatch::bakedRenderers() const {
  std::vector<const MeshRenderer*> seen;
  for (const Group& g : groups_)
    for (const Member& m : g.members)
      if (m.renderer && std::find(seen.begin(), seen.end(), m.renderer) == seen.end()) seen.push_back(m.renderer);
  return static_cast<int>(seen.size());
}

bool bakesInBatch(const Material* m) {
  if (!m || !m->shader()) return false;
  if (m->renderQueue() < 2500) return true;
  // Light added over the picture (lamp glows) sums the same in any order, so it needs no sorting
  // against other transparent draws and can be merged; blends that cover what lies behind cannot.
  const PassState* state = m->shader()->passState(0);  // its state lines: no need to link it
  return state && state->blend == BlendMode::Additive && m->shader()->passCount() == 1;
}

void StaticBatch::build() {
  if (built_ || !RenderSystem::current()) return;
  GameObject& root = gameObject();
  std::vector<MeshRenderer*> found;
  root.getComponentsInChildren(found);
  // Inverse and product are taken in double so that large world translations cancel without
  // further float error: near 10000 a float steps by about 0.001.
  const glm::dmat4 fromWorld = glm::inverse(glm::dmat4(root.localToWorld()));
  struct Source {
    MeshRenderer* renderer;
    std::shared_ptr<Mesh> mesh;
  };
  std::vector<Source> sources;
  for (MeshRenderer* r : found) {
    if (r->batch_ || !r->isActiveAndEnabled()) continue;
    bool still = true;
    for (const GameObject* o = &r->gameObject(); o && o != &root && still; o = o->parent())
      still = holdsOnlyStillParts(*o);
    MeshFilter* f = r->filter();
    if (!still || !f || (f->generator.empty() && !f->model)) continue;
    std::shared_ptr<Mesh> mesh = f->mesh();
    // The merge below indexes vertices without range checks, and the material lookup uses size() -
    // 1, which would wrap on an empty list.
    if (!mesh || mesh->indices.empty() || !mesh->validate().empty() || r->materials.empty()) continue;
    // One unsuitable sub-mesh rules out the whole renderer, because it leaves the registry as a
    // whole and that part would no longer be drawn.
    bool bakes = true;
    for (size_t i = 0; i < mesh->subMeshCount() && bakes; ++i) bakes = bakesInBatch(r->material(i));
    if (!bakes) continue;
    if (mesh->normals.size() != mesh->positions.size()) mesh->recalculateNormals();  // as an upload would
    sources.push_back({r, std::move(mesh)});
  }

  // Members into groups, in the order found (a segment's children as the content lists them).
  for (const Source& s : sources) {
    MeshRenderer& r = *s.renderer;
    const Mat4 toRoot = Mat4(fromWorld * glm::dmat4(r.gameObject().localToWorld()));
    const Bounds bounds = transformBounds(s.mesh->bounds(), toRoot);
    for (size_t i = 0; i < s.mesh->subMeshCount(); ++i) {
      const SubMesh sm = s.mesh->subMesh(i);
      if (!sm.indexCount) continue;
      // Sub-meshes beyond the material list take its last entry: with 2 materials, sub-mesh 2 uses
      // index min(2, 1) = 1.
      const std::shared_ptr<Material>& mat = r.materials[std::min(i, r.materials.size() - 1)].ptr;
      auto g = std::find_if(groups_.begin(), groups_.end(), [&](const Group& x) {
        return x.material == mat && x.castShadows == r.castShadows && x.receiveShadows == r.receiveShadows &&
               x.layer == r.gameObject().layer();
      });
      if (g == groups_.end()) {
        groups_.emplace_back();
        // emplace_back may have moved the storage, so the iterator is taken anew.
        g = groups_.end() - 1;
        g->material = mat;
        g->castShadows = r.castShadows;
        g->receiveShadows = r.receiveShadows;
        g->layer = r.gameObject().layer();
      }
      Member m;
      m.renderer = &r;
      m.mesh = s.mesh.get();
      m.subMesh = static_cast<uint32_t>(i);
      m.firstIndex = sm.firstIndex;  // the source's range until the group is merged
      m.indexCount = sm.indexCount;
      m.bounds = bounds;
      m.toRoot = toRoot;
      g->members.push_back(m);
    }
  }

  // Each group's vertices in the root's space, packed (see Group): first gathered as meshes
  // hold them, so that the group's colours decide how they are packed.
  std::vector<Vec3> positions, normals;
  std::vector<Vec2> uvs;
  std::vector<Color> colors;
  std::vector<unsigned char> packed;
  std::vector<uint32_t> indices, remap;
  for (Group& g : groups_) {
    positions.clear();
    normals.clear();
    uvs.clear();
    colors.clear();
    indices.clear();
    Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (Member& m : g.members) {
      const Mesh& mesh = *m.mesh;
      // The inverse transpose keeps normals perpendicular under uneven scale: scaling by (2, 1, 1)
      // turns (1, 1, 0) into (0.5, 1, 0).
      const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(m.toRoot)));
      // Maps source vertices to merged ones, UINT32_MAX meaning not copied yet. With 10 vertices
      // already gathered, indices 5 6 7 7 6 8 become 10 11 12 12 11 13; vertices the sub-mesh does
      // not use are left out.
      remap.assign(mesh.positions.size(), UINT32_MAX);
      const uint32_t first = static_cast<uint32_t>(indices.size());
      for (uint32_t k = m.firstIndex; k < m.firstIndex + m.indexCount; ++k) {
        const uint32_t v = mesh.indices[k];
        if (remap[v] == UINT32_MAX) {
          remap[v] = static_cast<uint32_t>(positions.size());
          positions.push_back(Vec3(m.toRoot * Vec4(mesh.positions[v], 1)));
          normals.push_back(normalMatrix * mesh.normals[v]);
          uvs.push_back(v < mesh.uvs.size() ? mesh.uvs[v] : Vec2(0));
          colors.push_back(v < mesh.colors.size() ? mesh.colors[v] : Color{1, 1, 1, 1});
        }
        indices.push_back(remap[v]);
      }
      // Replaced only now, since the loop above still read the source range. Members lie end to
      // end in list order, which collectRuns relies on to join them: 36 indices at 0 and 24 at 36
      // make one run of 60.
      m.firstIndex = first;
      lo = glm::min(lo, m.bounds.center - m.bounds.extents);
      hi = glm::max(hi, m.bounds.center + m.bounds.extents);
    }
    g.bounds = {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
    // The stride, the packing and the vertex layout must all get this same flag.
    const bool coloured = !allWhite(colors);
    packed.clear();
    packed.reserve(positions.size() * packedVertexStride(coloured));
    for (size_t i = 0; i < positions.size(); ++i)
      packVertex(packed, positions[i], normals[i], uvs[i], coloured ? &colors[i] : nullptr);
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(packed.size()), packed.data(), GL_STATIC_DRAW);
    // The vertex array records this binding, so it must be bound here and released before another
    // index buffer is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 4), indices.data(),
                 GL_STATIC_DRAW);
    setPackedVertexLayout(coloured);
    glBindVertexArray(0);
  }

  // The baked renderers are drawn by the batch from now on, not on their own.
  for (const Source& s : sources) {
    // Done after the uploads; a nested batch that builds later skips renderers with batch_ set.
    s.renderer->batch_ = this;
    RenderRegistry::remove(RenderRegistry::get().renderers, s.renderer);
  }
  built_ = true;
}

bool StaticBatch::bind(size_t g) const {
  if (g >= groups_.size() || !groups_[g].vao) return false;
  glBindVertexArray(groups_[g].vao);
  return true;
}

bool StaticBatch::unchanged(const Group& g, const Member& m, const Mat4& rootToWorld) const {
  const MeshRenderer& r = *m.renderer;
  if (r.castShadows != g.castShadows || r.receiveShadows != g.receiveShadows || r.gameObject().layer() != g.layer)
    return false;
  if (r.material(m.subMesh) != g.material.get()) return false;
  MeshFilter* f = r.filter();
  // The mesh is compared by address, not by content.
  if (!f || f->mesh().get() != m.mesh) return false;
  // Its pose against where the root puts it: float rounding of the two products aside, equal.
  const Mat4 want = rootToWorld * m.toRoot;
  const Mat4& have = r.gameObject().localToWorld();
  for (int c = 0; c < 3; ++c)
    if (!close(want[c], have[c], 1e-4f * (1 + glm::length(Vec3(want[c]))))) return false;
  // The allowance grows with distance, as float rounding does: at 10000 from the origin it is
  // 0.001 + 0.01 = 0.011.
  return close(want[3], have[3], 1e-3f + 1e-6f * glm::length(Vec3(want[3])));
}

// Takes the renderer out of every group, not just this member. The reference is taken first
// because forget clears leaving.renderer.
void StaticBatch::releaseMember(Member& leaving) {
  MeshRenderer& r = *leaving.renderer;
  forget(r);
  if (r.isActiveAndEnabled()) RenderRegistry::add(RenderRegistry::get().renderers, &r);
}

// Members are emptied rather than erased, so a loop over them in collectRuns stays valid and the
// other index ranges keep their places.
void StaticBatch::forget(MeshRenderer& r) {
  for (Group& g : groups_)
    for (Member& m : g.members)
      if (m.renderer == &r) m.renderer = nullptr;
  r.batch_ = nullptr;
}

void StaticBatch::unbake() {
  // releaseMember clears all entries of a renderer, so one with several sub-meshes returns to the
  // registry once.
  for (Group& g : groups_)
    for (Member& m : g.members)
      if (m.renderer && m.renderer->batch_ == this) releaseMember(m);
  releaseGpu();
  groups_.clear();
  built_ = false;
  RenderRegistry::remove(RenderRegistry::get().batches, this);
}

void StaticBatch::releaseGpu() {
  for (Group& g : groups_) {
    if (g.vao) glDeleteVertexArrays(1, &g.vao);
    if (g.vbo) glDeleteBuffers(1, &g.vbo);
    if (g.ibo) glDeleteBuffers(1, &g.ibo);
    // Zeroed names make bind answer false and a second release do nothing.
    g.vao = g.vbo = g.ibo = 0;
  }
}

}  // namespace nm
