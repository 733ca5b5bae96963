#include "platform/render/mesh_renderer.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/render/material.h"
#include "platform/render/mesh_merge.h"
#include "platform/render/procedural.h"
#include "platform/render/registry.h"
#include "platform/render/render_system.h"
#include "platform/render/static_batch.h"

namespace nm {

// With a renderer the mesh is built as the object wakes (behind a loading scene's progress bar,
// not in its first drawn frame). Without one it waits until something asks for it (a bounds
// query), so a run that never draws builds few; settings that cannot make a mesh are reported as
// the object wakes all the same.
void MeshFilter::awake() {
  if (model || built_ || generator.empty()) return;
  if (RenderSystem::current()) {
    mesh();
    if (!outlineParts.empty()) takeParts();
    return;
  }
  if (std::string error = checkMeshParams(generator, {size, segments, variant, lanes, seed}); !error.empty()) {
    built_ = true;
    mesh_.reset();
    logInfo("MeshFilter on \"" + gameObject().path() + "\": " + error);
  }
}

std::shared_ptr<Mesh> MeshFilter::mesh() {
  if (model) return model.ptr;
  if (!built_ && !generator.empty()) {
    built_ = true;
    MeshParams p{size, segments, variant, lanes, seed};
    std::string error;
    mesh_ = sharedGeneratedMesh(generator, p, error);
    if (!mesh_) logInfo("MeshFilter on \"" + gameObject().path() + "\": " + error);
    // Built now rather than the first time the object looks small, so switching costs nothing.
    lowBuilt_ = false;
    if (mesh_ && (lodScreenSize > 0 || outlineScreenSize > 0)) buildLowDetail();
  }
  return mesh_;
}

void MeshFilter::buildLowDetail() {
  lowBuilt_ = true;
  outlineAsked_ = outlineScreenSize > 0;
  lowDetail_.reset();
  outline_.reset();
  carried_.reset();
  if (model || generator.empty()) return;
  const MeshParams p{size, segments, variant, lanes, seed};
  std::string error;
  if (hasLowDetail(generator)) lowDetail_ = sharedGeneratedMesh(generator, p, error, Detail::Low);
  if (outlineScreenSize > 0 && hasLowDetail(generator, Detail::Outline))
    outline_ = sharedGeneratedMesh(generator, p, error, Detail::Outline);
}

Mesh* MeshFilter::meshAt(float screenSize) {
  Mesh* full = mesh().get();
  if (!full || (screenSize >= lodScreenSize && screenSize >= outlineScreenSize)) return full;
  // The settings were changed after the mesh was built.
  if (!lowBuilt_ || (outlineScreenSize > 0 && !outlineAsked_)) buildLowDetail();
  if (screenSize < outlineScreenSize && outline_) return outlineParts.empty() ? outline_.get() : outlineWithParts();
  return lowDetail_ ? lowDetail_.get() : full;
}

namespace {
constexpr size_t kMaxOutlineParts = 32;  // the bits of carriedMask_

// Whether `part` is drawn now, as the render passes list renderers.
bool drawnNow(const MeshFilter& part) {
  const MeshRenderer* r = part.gameObject().getComponent<MeshRenderer>();
  return r && r->isActiveAndEnabled() && !r->baked();
}
}  // namespace

void MeshFilter::takeParts() {
  partsTaken_ = true;
  parts_.clear();
  carried_.reset();
  const Mat4 toHere = glm::inverse(gameObject().localToWorld());
  for (const Ref<MeshFilter>& ref : outlineParts) {
    MeshFilter* part = ref.get();
    if (!part || part == this) continue;
    if (parts_.size() == kMaxOutlineParts) {
      logInfo("MeshFilter on \"" + gameObject().path() + "\": an outline carries at most " +
              std::to_string(kMaxOutlineParts) + " parts; the rest draw on their own");
      break;
    }
    part->carrier_ = this;
    parts_.push_back({part, toHere * part->gameObject().localToWorld()});
  }
}

std::shared_ptr<Mesh> MeshFilter::coarsest() {
  std::shared_ptr<Mesh> full = mesh();
  if (!full) return nullptr;
  if (!lowBuilt_) buildLowDetail();
  return outline_ ? outline_ : lowDetail_ ? lowDetail_ : full;
}

Mesh* MeshFilter::outlineWithParts() {
  if (!partsTaken_) takeParts();
  uint32_t mask = 0;
  for (size_t i = 0; i < parts_.size(); ++i)
    if (MeshFilter* p = parts_[i].filter.get(); p && drawnNow(*p) && p->coarsest()) mask |= 1u << i;
  if (!carried_ || mask != carriedMask_) {
    std::vector<MeshPart> parts;
    for (size_t i = 0; i < parts_.size(); ++i)
      if (mask & (1u << i)) parts.push_back({parts_[i].filter->coarsest(), parts_[i].place});
    carried_ = parts.empty() ? outline_ : sharedMeshWithParts(outline_, parts, static_cast<size_t>(std::max(0, outlinePartSlot)));
    carriedMask_ = mask;
  }
  return carried_.get();
}

MeshRenderer* MeshFilter::drawnCarrier() const {
  MeshFilter* c = carrier_.get();
  if (!c) return nullptr;
  MeshRenderer* r = c->gameObject().getComponent<MeshRenderer>();
  return r && r->isActiveAndEnabled() && !r->baked() ? r : nullptr;
}

bool MeshFilter::carries(const MeshFilter& part, float screenSize) const {
  if (!(screenSize < outlineScreenSize) || !outline_ || !partsTaken_) return false;
  return std::any_of(parts_.begin(), parts_.end(), [&](const Part& p) { return p.filter.get() == &part; });
}

void MeshFilter::setMesh(std::shared_ptr<Mesh> m) {
  model = {};
  generator.clear();
  mesh_ = std::move(m);
  lowDetail_.reset();
  outline_.reset();
  carried_.reset();
  lowBuilt_ = true;
  built_ = true;
}

void MeshFilter::regenerate() {
  if (!generator.empty()) {
    built_ = false;
    mesh_.reset();
    lowDetail_.reset();
    outline_.reset();
    carried_.reset();
    lowBuilt_ = false;
  }
}

Material* MeshRenderer::material(size_t subMesh) const {
  if (materials.empty()) return nullptr;
  return materials[std::min(subMesh, materials.size() - 1)].get();
}

void MeshRenderer::setMaterials(std::vector<std::shared_ptr<Material>> m) {
  materials.clear();
  for (auto& x : m) materials.push_back(Asset<Material>{"", std::move(x)});
}

std::shared_ptr<Material> MeshRenderer::ownMaterial() {
  if (materials.empty()) return nullptr;
  if (!materials[0].path.empty() || materials[0].ptr.use_count() > 1) {
    materials[0].ptr = materials[0].ptr->clone();
    materials[0].path.clear();
  }
  return materials[0].ptr;
}

MeshFilter* MeshRenderer::filter() const { return gameObject().getComponent<MeshFilter>(); }

Bounds MeshRenderer::worldBounds() const {
  MeshFilter* f = filter();
  auto m = f ? f->mesh() : nullptr;
  if (!m) return {gameObject().position(), Vec3(0)};
  return transformBounds(m->bounds(), gameObject().localToWorld());
}

void MeshRenderer::onEnable() {
  if (!batch_) RenderRegistry::add(RenderRegistry::get().renderers, this);
}
void MeshRenderer::onDisable() { RenderRegistry::remove(RenderRegistry::get().renderers, this); }
MeshRenderer::~MeshRenderer() {
  if (batch_) batch_->forget(*this);
  RenderRegistry::remove(RenderRegistry::get().renderers, this);
}

}  // namespace nm
