#pragma once
// StaticBatch, on the root of a group of objects that never move relative to it (a road
// segment): when it is switched on it merges the meshes of the renderers below it into one mesh
// per material, in the root's own space, so the whole group draws in a few calls with the root's
// transform and moves with the root for free (a pooled segment placed again).
//
// A renderer is baked when, at that moment, it is switched on, draws a generated mesh or a model
// (not a run-time mesh that code may edit) with opaque or additive materials (bakesInBatch), and
// neither its object nor any
// object between it and the root carries anything but mesh filters, renderers and colliders: no
// script, body or joint that could move it. The root itself may carry anything.
//
// What happens to a baked renderer afterwards still shows: each one keeps its own stretch of the
// merged index list, and every frame the batch draws only the stretches of renderers that are
// switched on and in view, as few runs as they make. A renderer that moves relative to the root,
// gets other materials, another mesh, other shadow settings or another layer leaves the batch for
// good and draws on its own from then on; one destroyed is forgotten. Main thread; building needs the render
// context (nothing is built in a run without one).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"

namespace nm {

class Material;

class StaticBatch : public Component {
 public:
  // One baked renderer's sub-mesh inside a group.
  struct Member {
    MeshRenderer* renderer = nullptr;  // nullptr once it left the batch or was destroyed
    const Mesh* mesh = nullptr;        // what it drew when baked
    uint32_t subMesh = 0;
    uint32_t firstIndex = 0, indexCount = 0;
    Bounds bounds;                     // in the root's space
    Mat4 toRoot{1};                    // its pose in the root's space when baked
  };
  // The merged mesh of one material (and one set of shadow flags and one layer), its vertices
  // laid out as meshes upload theirs (packVertex in mesh.h: with colours only when some vertex
  // of the group is not white).
  struct Group {
    std::shared_ptr<Material> material;
    bool castShadows = true, receiveShadows = true;
    int layer = 0;
    Bounds bounds;  // of every member, in the root's space
    std::vector<Member> members;
    unsigned vao = 0, vbo = 0, ibo = 0;
  };
  // A stretch of a group's index list to draw.
  struct Run {
    uint32_t firstIndex = 0, indexCount = 0;
    float nearest = 0;  // the least distance its members were given (see collectRuns)
  };

  StaticBatch() = default;
  ~StaticBatch() override;

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  const std::vector<Group>& groups() const { return groups_; }
  bool built() const { return built_; }
  // How many renderers are baked now.
  int bakedRenderers() const;

  // What `collectRuns`'s distance function answers for a member not to be drawn: kHidden, never
  // (too far, say); kOutsideView, it lies wholly outside the view volume, so that drawing it
  // draws nothing, and a run may pass over it (up to kMaxSkippedIndices) rather than end there.
  static constexpr float kHidden = -1, kOutsideView = -2;
  static constexpr uint32_t kMaxSkippedIndices = 1024;

  // The runs of `g` to draw: members whose renderers are still baked and switched on and for
  // which `nearest(worldBounds)` answers a distance >= 0, joined where they follow each other in
  // the index list (or only members outside the view lie between). Members found moved or
  // changed leave the batch here (their renderers draw on their own from then on).
  // `rootToWorld` is the root's matrix.
  template <class NearestFn>
  void collectRuns(size_t g, const Mat4& rootToWorld, NearestFn&& nearest, std::vector<Run>& out);
  // Binds the group's vertex array (false if it has none).
  bool bind(size_t g) const;

  // From MeshRenderer: the renderer is being destroyed.
  void forget(MeshRenderer& r);

 private:
  void build();
  void unbake();
  void releaseGpu();
  // Whether the member is as it was baked (pose, materials, mesh, flags).
  bool unchanged(const Group& g, const Member& m, const Mat4& rootToWorld) const;
  void releaseMember(Member& m);

  std::vector<Group> groups_;
  bool built_ = false;
};

// Whether a material can be drawn from a batch: opaque, or a single additive pass (light added
// over the picture sums the same in any order). A baked lamp glow keeps its radius in metres of
// the root's scale.
bool bakesInBatch(const Material* m);

template <class NearestFn>
void StaticBatch::collectRuns(size_t gi, const Mat4& rootToWorld, NearestFn&& nearest, std::vector<Run>& out) {
  Group& g = groups_[gi];
  bool open = false;   // the last run may still grow
  uint32_t skipped = 0;  // indices of members outside the view since the last drawn one
  for (Member& m : g.members) {
    float d = kHidden;
    if (m.renderer && m.renderer->isActiveAndEnabled()) {
      if (!unchanged(g, m, rootToWorld))
        releaseMember(m);
      else
        d = nearest(transformBounds(m.bounds, rootToWorld));
    }
    if (d == kOutsideView && open && skipped + m.indexCount <= kMaxSkippedIndices) {
      skipped += m.indexCount;
      continue;
    }
    if (d < 0) {
      open = false;
      continue;
    }
    Run* last = open ? &out.back() : nullptr;
    if (last && last->firstIndex + last->indexCount + skipped == m.firstIndex) {
      last->indexCount += skipped + m.indexCount;
      last->nearest = std::min(last->nearest, d);
    } else {
      out.push_back({m.firstIndex, m.indexCount, d});
      open = true;
    }
    skipped = 0;
  }
}

}  // namespace nm
