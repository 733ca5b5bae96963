#pragma once
// A scene object: name, tag, layer, active flag, a transform in its parent's space, children and
// components. Objects are owned by the engine (roots) or by their parent; a detached tree (being
// built from content) is owned by whoever builds it and gets no steps until it is attached.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace nm {

class Engine;

enum class Space { Self, World };

// Changes with every change to which objects and components take part, in which order: objects
// made, attached, reparented, switched on or off, destroyed; components added, enabled, disabled
// or destroyed. Systems that keep lists of what they serve rebuild them when it has moved, instead
// of walking the scene every frame. Main thread.
uint64_t structureVersion();
void structureChanged();

// Changes with every change of an object's layer. Systems that file objects by layer (the
// physics world's trigger trees) know their filing still holds while it stands still. Main thread.
uint64_t layerVersion();

// Changes whenever the world scale of an object that asked for it (watchScale) may have changed:
// its own or a parent's local scale set to another value, or it or a parent moved to another
// parent. Systems that build from world scales (the physics world's collider shapes) look at no
// object while it stands still. Main thread.
uint64_t scaleVersion();

class GameObject {
 public:
  explicit GameObject(std::string name = "GameObject");
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  SlotId id() const { return id_; }
  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }
  bool compareTag(std::string_view t) const { return tag_ == t; }
  int layer() const { return layer_; }
  void setLayer(int l);

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Switches the object on or off; components below it get their enable or disable steps.
  void setActive(bool on);
  bool attached() const { return engine_ != nullptr; }
  Engine* engine() const { return engine_; }
  bool destroyed() const { return destroyed_; }
  bool survivesSceneLoad() const;

  // Hierarchy.
  GameObject* parent() const { return parent_; }
  GameObject* root();
  size_t childCount() const { return children_.size(); }
  GameObject* child(size_t i) const { return children_[i].get(); }
  // Moves this object under `parent` (nullptr: to the roots). With worldPositionStays the world
  // pose is kept, otherwise the local pose.
  void setParent(GameObject* parent, bool worldPositionStays = true);
  // A child by relative path ("Body/Wheel"), inactive ones included.
  GameObject* findChild(std::string_view path) const;
  // Names from the scene root down, joined by "/".
  std::string path() const;
  // Takes ownership of a detached child (used while building from content).
  GameObject* addChild(std::unique_ptr<GameObject> child);

  // Transform, local.
  Vec3 localPosition() const { return localPosition_; }
  void setLocalPosition(Vec3 p) {
    localPosition_ = p;
    transformChanged();
  }
  Quat localRotation() const { return localRotation_; }
  void setLocalRotation(Quat q) {
    localRotation_ = glm::normalize(q);
    transformChanged();
  }
  Vec3 localScale() const { return localScale_; }
  void setLocalScale(Vec3 s);
  Vec3 localEulerAngles() const { return toEuler(localRotation_); }
  void setLocalEulerAngles(Vec3 e) {
    localRotation_ = fromEuler(e);
    transformChanged();
  }

  // Transform, world. Kept from the last change of this object's or a parent's local pose, so
  // reading it costs nothing until something up the chain moves. Main thread.
  Vec3 position() const {
    if (worldDirty_) updateWorld();
    return worldPosition_;
  }
  void setPosition(Vec3 p);
  Quat rotation() const {
    if (worldDirty_) updateWorld();
    return worldRotation_;
  }
  void setRotation(Quat q);
  Vec3 eulerAngles() const { return toEuler(rotation()); }
  void setEulerAngles(Vec3 e) { setRotation(fromEuler(e)); }
  void setPositionAndRotation(Vec3 p, Quat q);
  Vec3 lossyScale() const {
    if (worldDirty_) updateWorld();
    return worldScale_;
  }
  // From now on, any change of this object's world scale moves scaleVersion(). Its parents are
  // watched with it, and whoever becomes its parent later.
  void watchScale();
  Mat4 localToWorld() const {
    if (worldDirty_) updateWorld();
    return worldMatrix_;
  }
  Mat4 worldToLocal() const;
  Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
  Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
  Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
  Vec3 transformPoint(Vec3 p) const;
  Vec3 inverseTransformPoint(Vec3 p) const;
  Vec3 transformDirection(Vec3 d) const { return rotation() * d; }
  Vec3 inverseTransformDirection(Vec3 d) const { return glm::inverse(rotation()) * d; }
  // Turns to face a world point: yaw and pitch toward it, roll 0.
  void lookAt(Vec3 target);
  // Moves along the object's own axes (Space::Self) or the world's.
  void translate(Vec3 delta, Space space = Space::Self);
  // Turns by Euler angles about the object's own axes or the world's.
  void rotate(Vec3 eulerDegrees, Space space = Space::Self);

  // Components.
  template <class T, class... Args>
  T& addComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    addComponent(std::move(c));
    return ref;
  }
  Component& addComponent(std::unique_ptr<Component> c);
  size_t componentCount() const { return components_.size(); }
  Component* component(size_t i) const { return components_[i].get(); }

  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (!c->destroying_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  void getComponents(std::vector<T*>& out) const {
    for (auto& c : components_)
      if (!c->destroying_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
  // This object first, then its children depth-first; inactive objects only when asked.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_ && attached()) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (auto& ch : children_)
      if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_ && attached()) return;
    getComponents(out);
    for (auto& ch : children_) ch->getComponentsInChildren(out, includeInactive);
  }
  // This object first, then its parents.
  template <class T>
  T* getComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent_)
      if (auto* t = o->getComponent<T>()) return t;
    return nullptr;
  }

 private:
  friend class Engine;
  void setActiveInHierarchyRecursive(bool parentActive, std::vector<GameObject*>& changed);
  // The world pose of this object and everything below it must be worked out again.
  void transformChanged();
  void updateWorld() const;

  SlotId id_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyed_ = false;
  bool dontDestroyOnLoad_ = false;
  bool scaleWatched_ = false;
  Engine* engine_ = nullptr;
  GameObject* parent_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Vec3 localPosition_{0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1};
  // The world pose as last worked out; valid while worldDirty_ is clear. A clean object has clean
  // parents all the way up, so a change stops marking at the first object already dirty.
  mutable bool worldDirty_ = true;
  mutable Mat4 worldMatrix_{1};
  mutable Quat worldRotation_{1, 0, 0, 0};
  mutable Vec3 worldPosition_{0};
  mutable Vec3 worldScale_{1};
};

template <class T>
Ref<T>::Ref(T* p) {
  if (p) id_ = p->id();
}
template <class T>
T* Ref<T>::get() const {
  void* p = Slots::get(id_);
  if (!p) return nullptr;
  if constexpr (std::is_same_v<T, GameObject>) {
    return static_cast<GameObject*>(p);
  } else {
    return static_cast<T*>(static_cast<Component*>(p));
  }
}

}  // namespace nm
