#include "platform/render/mesh_renderer.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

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
    if (!carriedParts.empty()) {
      takeParts();
      buildCarried();
    }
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
  for (Carried& c : carried_) c = {};
  if (model || generator.empty()) return;
  const MeshParams p{size, segments, variant, lanes, seed};
  std::string error;
  if (hasLowDetail(generator)) lowDetail_ = sharedGeneratedMesh(generator, p, error, Detail::Low);
  if (outlineScreenSize > 0 && hasLowDetail(generator, Detail::Outline))
    outline_ = sharedGeneratedMesh(generator, p, error, Detail::Outline);
}

Mesh* MeshFilter::meshAt(float screenSize) {
  Mesh* full = mesh().get();
  if (!full) return nullptr;
  if (screenSize >= lodScreenSize && screenSize >= outlineScreenSize)
    return carriedParts.empty() || !(screenSize < carryLimit()) ? full : withParts(full);
  // The settings were changed after the mesh was built.
  if (!lowBuilt_ || (outlineScreenSize > 0 && !outlineAsked_)) buildLowDetail();
  Mesh* drawn = screenSize < outlineScreenSize && outline_ ? outline_.get() : lowDetail_ ? lowDetail_.get() : full;
  return carriedParts.empty() || !(screenSize < carryLimit()) ? drawn : withParts(drawn);
}

namespace {
constexpr size_t kMaxParts = 32;  // the bits of Carried::mask

// Whether `part` is drawn now, as the render passes list renderers.
bool drawnNow(const MeshFilter& part) {
  const MeshRenderer* r = part.gameObject().getComponent<MeshRenderer>();
  return r && r->isActiveAndEnabled() && !r->baked();
}

// `o`'s pose in `ancestor`'s space (nullptr: the world's) from the local poses between them, so
// that every copy of a template finds the same bits wherever it stands.
Mat4 poseIn(const GameObject& o, const GameObject* ancestor) {
  Mat4 m(1);
  for (const GameObject* p = &o; p && p != ancestor; p = p->parent())
    m = glm::translate(Mat4(1), p->localPosition()) * glm::mat4_cast(p->localRotation()) *
        glm::scale(Mat4(1), p->localScale()) * m;
  return m;
}

const GameObject* commonAncestor(const GameObject& a, const GameObject& b) {
  for (const GameObject* p = &a; p; p = p->parent())
    for (const GameObject* q = &b; q; q = q->parent())
      if (p == q) return p;
  return nullptr;
}
}  // namespace

void MeshFilter::takeParts() {
  partsTaken_ = true;
  parts_.clear();
  for (Carried& c : carried_) c = {};
  size_t slots = 1;  // the materials a Carried is coloured for (see below)
  for (const Ref<MeshFilter>& ref : carriedParts) {
    MeshFilter* part = ref.get();
    if (!part || part == this) continue;
    if (parts_.size() == kMaxParts) {
      logInfo("MeshFilter on \"" + gameObject().path() + "\": a mesh carries at most " +
              std::to_string(kMaxParts) + " parts; the rest draw on their own");
      break;
    }
    part->carrier_ = this;
    if (const std::shared_ptr<Mesh> m = part->coarsest()) slots += m->subMeshCount();
    const GameObject* common = commonAncestor(gameObject(), part->gameObject());
    parts_.push_back({part, glm::inverse(poseIn(gameObject(), common)) * poseIn(part->gameObject(), common)});
  }
  // Room taken as the object wakes, so that drawing at a new level later allocates nothing here.
  materialsNow_.reserve(slots);
  for (Carried& c : carried_) c.materials.reserve(slots);
}

std::shared_ptr<Mesh> MeshFilter::coarsest() {
  std::shared_ptr<Mesh> full = mesh();
  if (!full) return nullptr;
  if (!lowBuilt_) buildLowDetail();
  return outline_ ? outline_ : lowDetail_ ? lowDetail_ : full;
}

namespace {
// The colour that turns `slot`'s colour into `own`'s, where both materials share a shader that
// has one; else white (the part takes the slot's colour).
Color tintOf(const Material* own, const Material* slot) {
  if (!own || !slot || own == slot || own->shader() != slot->shader() || !slot->hasProperty("_Color"))
    return {1, 1, 1, 1};
  const Color a = own->getColor("_Color"), b = slot->getColor("_Color");
  auto ratio = [](float x, float y) { return y > 1e-4f ? x / y : 1.0f; };
  return {ratio(a.r, b.r), ratio(a.g, b.g), ratio(a.b, b.b), 1};
}
}  // namespace

// Built as the object wakes, as the low-detail meshes are, with every part as it will be drawn
// (their renderers are not live yet): a car first seen at a level later costs nothing.
void MeshFilter::buildCarried() {
  const float limit = carryLimit();
  Mesh* full = mesh().get();
  if (limit <= 0 || !full) return;
  if (!lowBuilt_) buildLowDetail();
  if (limit > std::max(lodScreenSize, outlineScreenSize)) withParts(full, true);
  if (lowDetail_ && lodScreenSize > outlineScreenSize && limit > outlineScreenSize) withParts(lowDetail_.get(), true);
  if (outline_) withParts(outline_.get(), true);
}

Mesh* MeshFilter::withParts(Mesh* drawn, bool everyPart) {
  if (!partsTaken_) takeParts();
  const MeshRenderer* renderer = gameObject().getComponent<MeshRenderer>();
  const size_t slot = std::min(static_cast<size_t>(std::max(0, carriedPartSlot)), drawn->subMeshCount() - 1);
  uint32_t mask = 0;
  materialsNow_.clear();
  materialsNow_.push_back(renderer ? renderer->material(slot) : nullptr);
  for (size_t i = 0; i < parts_.size(); ++i) {
    MeshFilter* p = parts_[i].filter.get();
    if (!p || !(everyPart || drawnNow(*p))) continue;
    const std::shared_ptr<Mesh> m = p->coarsest();
    if (!m) continue;
    mask |= 1u << i;
    const MeshRenderer* r = p->gameObject().getComponent<MeshRenderer>();
    for (size_t s = 0; s < m->subMeshCount(); ++s) materialsNow_.push_back(r->material(s));
  }
  Carried& c = carried_[drawn == outline_.get() ? 2 : drawn == lowDetail_.get() ? 1 : 0];
  if (c.base != drawn || !c.mesh || c.mask != mask || c.materials != materialsNow_) {
    // Kept between calls (main thread): a car reaching a level whose mesh its kind already
    // holds allocates nothing.
    static std::vector<MeshPart> parts;
    size_t n = 0;
    for (size_t i = 0; i < parts_.size(); ++i) {
      if (!(mask & (1u << i))) continue;
      MeshFilter* p = parts_[i].filter.get();
      if (parts.size() == n) parts.emplace_back();
      MeshPart& part = parts[n++];
      part.mesh = p->coarsest();
      part.place = parts_[i].place;
      part.tints.clear();
      const MeshRenderer* r = p->gameObject().getComponent<MeshRenderer>();
      for (size_t s = 0; s < part.mesh->subMeshCount(); ++s) part.tints.push_back(tintOf(r->material(s), materialsNow_[0]));
    }
    const std::shared_ptr<Mesh> base = drawn == outline_.get() ? outline_ : drawn == lowDetail_.get() ? lowDetail_ : mesh();
    c.base = drawn;
    c.mesh = n == 0 ? base : sharedMeshWithParts(base, std::span<const MeshPart>(parts.data(), n), slot);
    for (size_t k = 0; k < n; ++k) parts[k].mesh.reset();
    c.mask = mask;
    c.materials = materialsNow_;
  }
  return c.mesh.get();
}

MeshRenderer* MeshFilter::drawnCarrier() const {
  MeshFilter* c = carrier_.get();
  return c && drawnNow(*c) ? c->gameObject().getComponent<MeshRenderer>() : nullptr;
}

bool MeshFilter::carries(const MeshFilter& part, float screenSize) const {
  if (!(screenSize < carryLimit()) || !partsTaken_) return false;
  return std::any_of(parts_.begin(), parts_.end(), [&](const Part& p) { return p.filter.get() == &part; });
}

void MeshFilter::setMesh(std::shared_ptr<Mesh> m) {
  model = {};
  generator.clear();
  mesh_ = std::move(m);
  lowDetail_.reset();
  outline_.reset();
  for (Carried& c : carried_) c = {};
  lowBuilt_ = true;
  built_ = true;
}

void MeshFilter::regenerate() {
  if (!generator.empty()) {
    built_ = false;
    mesh_.reset();
    lowDetail_.reset();
    outline_.reset();
    for (Carried& c : carried_) c = {};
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
