#include "platform/core/object.h"

#include <cassert>

#include <glm/gtc/matrix_transform.hpp>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "platform/core/engine.h"
#include "platform/core/type_registry.h"

namespace nm {

namespace {
uint64_t gStructureVersion = 1;
uint64_t gLayerVersion = 1;
uint64_t gScaleVersion = 1;
}

uint64_t structureVersion() { return gStructureVersion; }
void structureChanged() { ++gStructureVersion; }
uint64_t layerVersion() { return gLayerVersion; }
uint64_t scaleVersion() { return gScaleVersion; }

void GameObject::watchScale() {
  // An object watched has every parent watched: the walk stops at the first that already is.
  for (GameObject* o = this; o && !o->scaleWatched_; o = o->parent_) o->scaleWatched_ = true;
}

void GameObject::setLocalScale(Vec3 s) {
  if (scaleWatched_ && s != localScale_) ++gScaleVersion;
  localScale_ = s;
  transformChanged();
}

void GameObject::setLayer(int l) {
  if (l == layer_) return;
  layer_ = l;
  ++gLayerVersion;
}

GameObject::GameObject(std::string name) : name_(std::move(name)) { id_ = Slots::add(this); }

GameObject::~GameObject() {
  structureChanged();
  // Children and components go with their object; their handles empty first.
  children_.clear();
  for (auto& c : components_) Slots::remove(c->id_);
  components_.clear();
  Slots::remove(id_);
}

bool GameObject::survivesSceneLoad() const {
  const GameObject* r = this;
  while (r->parent_) r = r->parent_;
  return r->dontDestroyOnLoad_;
}

void GameObject::setActive(bool on) {
  if (activeSelf_ == on) return;
  activeSelf_ = on;
  const bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
  if (!engine_) {
    std::vector<GameObject*> ignored;
    setActiveInHierarchyRecursive(parentActive, ignored);
    return;
  }
  engine_->onActivationChanged(*this, on);
}

void GameObject::setActiveInHierarchyRecursive(bool parentActive, std::vector<GameObject*>& changed) {
  const bool now = parentActive && activeSelf_;
  if (now != activeInHierarchy_) {
    // The UI only cares about its own widgets; what it holds below changes with it.
    for (auto& c : components_)
      if (c->shapesUi()) {
        structureChanged();
        break;
      }
    activeInHierarchy_ = now;
    changed.push_back(this);
  }
  for (auto& ch : children_) ch->setActiveInHierarchyRecursive(now, changed);
}

GameObject* GameObject::root() {
  GameObject* r = this;
  while (r->parent_) r = r->parent_;
  return r;
}

GameObject* GameObject::addChild(std::unique_ptr<GameObject> child) {
  assert(child && !child->parent_);
  GameObject* c = child.get();
  structureChanged();
  c->parent_ = this;
  if (c->scaleWatched_) {
    watchScale();
    ++gScaleVersion;
  }
  c->transformChanged();
  std::vector<GameObject*> ignored;
  c->setActiveInHierarchyRecursive(activeInHierarchy_, ignored);
  children_.push_back(std::move(child));
  return c;
}

void GameObject::setParent(GameObject* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  for (GameObject* p = newParent; p; p = p->parent_)
    if (p == this) return;  // would make a loop
  const Vec3 wp = position();
  const Quat wr = rotation();
  if (scaleWatched_) {
    // Under another parent, another world scale; and the new parents are watched from now on.
    ++gScaleVersion;
    if (newParent) newParent->watchScale();
  }
  if (engine_) {
    engine_->setParentOf(*this, newParent);
  } else {
    assert(parent_ && "a detached root is owned by its builder");
    std::unique_ptr<GameObject> self;
    auto& sib = parent_->children_;
    for (auto it = sib.begin(); it != sib.end(); ++it)
      if (it->get() == this) {
        self = std::move(*it);
        sib.erase(it);
        break;
      }
    parent_ = nullptr;
    transformChanged();
    if (newParent) newParent->addChild(std::move(self));
  }
  if (worldPositionStays) setPositionAndRotation(wp, wr);
}

GameObject* GameObject::findChild(std::string_view path) const {
  const GameObject* cur = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    const GameObject* next = nullptr;
    for (auto& ch : cur->children_)
      if (ch->name_ == head) {
        next = ch.get();
        break;
      }
    if (!next) return nullptr;
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<GameObject*>(cur);
}

std::string GameObject::path() const {
  if (!parent_) return name_;
  return parent_->path() + "/" + name_;
}

void GameObject::transformChanged() {
  if (worldDirty_) return;
  worldDirty_ = true;
  for (auto& ch : children_) ch->transformChanged();
}

namespace {

// translate * rotate * scale, written out: the products of those matrices that are not with a 0
// or a 1, so the same figures as multiplying them.
Mat4 composeLocal(Vec3 t, Quat q, Vec3 s) {
  const glm::mat3 r = glm::mat3_cast(q);
  return Mat4(Vec4(r[0] * s.x, 0), Vec4(r[1] * s.y, 0), Vec4(r[2] * s.z, 0), Vec4(t, 1));
}

// a * b for two matrices whose bottom rows are 0 0 0 1 (every pose is), in the order the full
// product adds its terms, less the ones that are a column times 0. Four lanes at once where the
// processor has them: each lane takes the same products and sums, in the same order.
Mat4 affineProduct(const Mat4& a, const Mat4& b) {
  Mat4 m;
#if defined(__SSE2__)
  const __m128 a0 = _mm_loadu_ps(&a[0][0]), a1 = _mm_loadu_ps(&a[1][0]), a2 = _mm_loadu_ps(&a[2][0]);
  for (int c = 0; c < 4; ++c) {
    __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(a0, _mm_set1_ps(b[c][0])), _mm_mul_ps(a1, _mm_set1_ps(b[c][1]))),
                            _mm_mul_ps(a2, _mm_set1_ps(b[c][2])));
    if (c == 3) sum = _mm_add_ps(sum, _mm_loadu_ps(&a[3][0]));
    _mm_storeu_ps(&m[c][0], sum);
  }
#else
  for (int c = 0; c < 3; ++c) m[c] = a[0] * b[c][0] + a[1] * b[c][1] + a[2] * b[c][2];
  m[3] = a[0] * b[3][0] + a[1] * b[3][1] + a[2] * b[3][2] + a[3];
#endif
  return m;
}

// m * (p, 1) as glm works it out: (m0 p.x + m1 p.y) + (m2 p.z + m3).
Vec3 transformed(const Mat4& m, Vec3 p) {
#if defined(__SSE2__)
  const __m128 lo = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(&m[0][0]), _mm_set1_ps(p.x)),
                               _mm_mul_ps(_mm_loadu_ps(&m[1][0]), _mm_set1_ps(p.y)));
  const __m128 hi = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(&m[2][0]), _mm_set1_ps(p.z)), _mm_loadu_ps(&m[3][0]));
  alignas(16) float out[4];
  _mm_store_ps(out, _mm_add_ps(lo, hi));
  return Vec3(out[0], out[1], out[2]);
#else
  return Vec3(m * Vec4(p, 1));
#endif
}

}  // namespace

// The same products, in the same order, as working each one out up the parent chain.
void GameObject::updateWorld() const {
  if (!worldDirty_) return;
  // The parent first: the local matrix is not held across the call.
  if (parent_) parent_->updateWorld();
  const Mat4 local = composeLocal(localPosition_, localRotation_, localScale_);
  if (parent_) {
    worldMatrix_ = affineProduct(parent_->worldMatrix_, local);
    worldRotation_ = parent_->worldRotation_ * localRotation_;
    worldScale_ = parent_->worldScale_ * localScale_;
    worldPosition_ = transformed(parent_->worldMatrix_, localPosition_);
  } else {
    worldMatrix_ = local;
    worldRotation_ = localRotation_;
    worldScale_ = localScale_;
    worldPosition_ = localPosition_;
  }
  worldDirty_ = false;
}

void GameObject::setPosition(Vec3 p) {
  localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p;
  transformChanged();
}

void GameObject::setRotation(Quat q) {
  q = glm::normalize(q);
  localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : q;
  transformChanged();
}

void GameObject::setPositionAndRotation(Vec3 p, Quat q) {
  setPosition(p);
  setRotation(q);
}

Mat4 GameObject::worldToLocal() const { return glm::inverse(localToWorld()); }

Vec3 GameObject::transformPoint(Vec3 p) const { return transformed(localToWorld(), p); }

Vec3 GameObject::inverseTransformPoint(Vec3 p) const { return Vec3(worldToLocal() * Vec4(p, 1)); }

void GameObject::lookAt(Vec3 target) {
  const Vec3 d = target - position();
  if (glm::length(d) < 1e-6f) return;
  setRotation(lookRotation(d));
}

void GameObject::translate(Vec3 delta, Space space) {
  setPosition(position() + (space == Space::Self ? rotation() * delta : delta));
}

void GameObject::rotate(Vec3 euler, Space space) {
  const Quat turn = fromEuler(euler);
  if (space == Space::Self) {
    localRotation_ = glm::normalize(localRotation_ * turn);
    transformChanged();
  } else {
    setRotation(turn * rotation());
  }
}

Component& GameObject::addComponent(std::unique_ptr<Component> c) {
  Component& ref = *c;
  structureChanged();
  c->object_ = this;
  c->id_ = Slots::add(c.get());
  if (!c->type_) c->type_ = TypeRegistry::instance().byType(typeid(ref));
  components_.push_back(std::move(c));
  if (engine_) engine_->componentAdded(ref);
  return ref;
}

}  // namespace nm
