#include "platform/render/mesh_renderer.h"

#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/render/material.h"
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
  if (screenSize < outlineScreenSize && outline_) return outline_.get();
  return lowDetail_ ? lowDetail_.get() : full;
}

void MeshFilter::setMesh(std::shared_ptr<Mesh> m) {
  model = {};
  generator.clear();
  mesh_ = std::move(m);
  lowDetail_.reset();
  outline_.reset();
  lowBuilt_ = true;
  built_ = true;
}

void MeshFilter::regenerate() {
  if (!generator.empty()) {
    built_ = false;
    mesh_.reset();
    lowDetail_.reset();
    outline_.reset();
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
