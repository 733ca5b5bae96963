/*
 * Runs the world of objects, components, routines and systems. frame() drives it in a fixed order:
 * starts, physics steps, updates, routines, late updates, rendering and GUI, then destruction and
 * scene switches. Components that come alive or go quiet during a step are queued in joining_,
 * leaving_ and startQueue_, and destroyed ones are marked at once but freed later, so a step list
 * being walked does not change underneath the walk. Ownership runs from roots_ down through the
 * children; the step lists and queues hold plain pointers or ids that must be cleared before the
 * memory goes.
 */
#include "platform/core/engine.h"

#include <algorithm>
#include <cassert>

#include "platform/core/log.h"
#include "platform/core/system_link.h"
#include "platform/core/type_registry.h"

namespace nm {

Engine* Engine::current_ = nullptr;

// The newest engine becomes the current one. The reserved room lets ordinary frames queue and
// merge components without allocating until these sizes are outgrown.
Engine::Engine() {
  current_ = this;
  components_.reserve(1024);
  for (auto& list : stepLists_) list.reserve(256);
  joining_.reserve(256);
  leaving_.reserve(256);
  listScratch_.reserve(256);
  leaveScratch_.reserve(256);
  startQueue_.reserve(256);
  startBatch_.reserve(256);
  routines_.reserve(64);
  destroyQueue_.reserve(64);
  linkOpener_ = openSystemLink;
}

Engine::~Engine() {
  if (pendingLoad_) pendingLoad_.reset();
  // Tear the world down with the usual disable and destroy steps, survivors included.
  while (!roots_.empty()) {
    GameObject& r = *roots_.back();
    tearDown(r);
    releaseTree(r);
    roots_.pop_back();
  }
  for (auto& r : routines_)
    if (r.handle) r.handle.destroy();
  routines_.clear();
  systemCache_.clear();
  tearingDown_ = true;
  systems_.clear();
  // Another engine may have become current in the meantime; that one is left in place.
  if (current_ == this) current_ = nullptr;
}

Engine& Engine::current() {
  assert(current_ && "no engine");
  return *current_;
}
bool Engine::hasCurrent() { return current_ != nullptr; }

// ---------------------------------------------------------------- objects

GameObject* Engine::createObject(std::string name, GameObject* parent) {
  return attach(std::make_unique<GameObject>(std::move(name)), parent);
}

// Parents are listed before their children, so listSeq_ follows the tree from the top down and the
// step lists inherit that order.
void Engine::registerTree(GameObject& o) {
  structureChanged();
  o.engine_ = this;
  for (auto& c : o.components_) listComponent(c.get());
  for (auto& ch : o.children_) registerTree(*ch);
}

namespace {

// Whether a component's type has a step of its own, or only the empty one every component has.
// GCC can tell from the address a virtual call would reach; elsewhere every component is taken.
bool hasOwn(Component* c, void (Component::*step)()) {
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
  // A bare Component shows where the empty base steps live; a different address for `c` means its
  // type overrides the step.
  static Component plain;
  return reinterpret_cast<void*>(c->*step) != reinterpret_cast<void*>(plain.*step);
#pragma GCC diagnostic pop
#else
  (void)c;
  (void)step;
  return true;
#endif
}

}  // namespace

// Numbers the component and works out its step mask once. A type overriding just update() and
// onGUI() gets those two bits and is later merged into those two lists alone.
void Engine::listComponent(Component* c) {
  components_.push_back(c);
  c->listSeq_ = listSeq_++;
  c->steps_ = 0;
  if (hasOwn(c, &Component::fixedUpdate)) c->steps_ |= 1u << kFixedStep;
  if (hasOwn(c, &Component::update)) c->steps_ |= 1u << kUpdateStep;
  if (hasOwn(c, &Component::lateUpdate)) c->steps_ |= 1u << kLateStep;
  if (hasOwn(c, &Component::onGUI)) c->steps_ |= 1u << kGuiStep;
  if (c->live_) joinStepLists(*c);
}

// listed_ keeps a component from being queued twice, and a type with no steps never enters the
// lists. Nothing is put into stepLists_ here, because one of them may be in the middle of a walk.
void Engine::joinStepLists(Component& c) {
  if (c.listed_ || c.steps_ == 0) return;
  c.listed_ = true;
  joining_.push_back(&c);
}

// Merges the queued changes into the step lists, which stay sorted by listSeq_. Joining comes
// before leaving, since the first pass clears listed_ on components that never got in and the
// second uses that to ignore them.
void Engine::refreshStepLists() {
  if (joining_.empty() && leaving_.empty()) return;
  auto bySeq = [](const Component* a, const Component* b) { return a->listSeq_ < b->listSeq_; };
  if (!joining_.empty()) {
    // In creation order, each one put in its place in each list it belongs in; only the places
    // are looked up, the lists between them are copied as they stand.
    std::sort(joining_.begin(), joining_.end(), bySeq);
    std::erase_if(joining_, [](Component* c) {
      if (c->live_) return false;
      c->listed_ = false;  // switched off again before it joined
      return true;
    });
    // For a list numbered 1, 4, 9 and a newcomer 5, the scratch list receives 1 and 4, then 5,
    // then 9, and is swapped in. Because the newcomers are sorted too, each search can begin where
    // the last one ended.
    for (int step = 0; step < kStepCount; ++step) {
      std::vector<Component*>& list = stepLists_[step];
      listScratch_.clear();
      if (listScratch_.capacity() < list.size() + joining_.size()) listScratch_.reserve(list.capacity() + joining_.size());
      auto from = list.begin();
      bool joined = false;
      for (Component* c : joining_) {
        if (!(c->steps_ & (1u << step))) continue;
        auto at = std::lower_bound(from, list.end(), c, bySeq);
        listScratch_.insert(listScratch_.end(), from, at);
        listScratch_.push_back(c);
        from = at;
        joined = true;
      }
      if (!joined) continue;
      listScratch_.insert(listScratch_.end(), from, list.end());
      list.swap(listScratch_);
    }
    joining_.clear();
  }
  if (!leaving_.empty()) {
    // Those still switched off, in creation order, once each: the order each list has them in,
    // so each list drops them in one pass without looking at anyone else.
    std::sort(leaving_.begin(), leaving_.end(), bySeq);
    // A component switched off several times is queued several times; sorting by its unique number
    // put the copies side by side for this.
    leaving_.erase(std::unique(leaving_.begin(), leaving_.end()), leaving_.end());
    // A component switched off and on again between two refreshes is still in its lists, so its
    // leaving entry is simply dropped.
    std::erase_if(leaving_, [](Component* c) { return c->live_ || !c->listed_; });
    for (int step = 0; step < kStepCount; ++step) {
      leaveScratch_.clear();
      for (Component* c : leaving_)
        if (c->steps_ & (1u << step)) leaveScratch_.push_back(c);
      if (leaveScratch_.empty()) continue;
      std::vector<Component*>& list = stepLists_[step];
      // Closes the gaps in place: from A, B, C, D with B and D leaving, A and C move to the front
      // and the list is cut to 2. It works in one pass because both lists share the same order.
      size_t j = 0, out = 0;
      for (size_t i = 0; i < list.size(); ++i) {
        if (j < leaveScratch_.size() && list[i] == leaveScratch_[j]) {
          ++j;
          continue;
        }
        list[out++] = list[i];
      }
      list.resize(out);
    }
    // Cleared so that the next enable can queue the component again.
    for (Component* c : leaving_) c->listed_ = false;
    leaving_.clear();
  }
}

// Sweeps out components whose whole object is destroyed; one destroyed by itself goes through
// unlist() instead. The test reads the component and its object, so it must run while both still
// exist.
void Engine::unlistDestroyed() {
  auto dead = [](Component* c) { return c->destroying_ && c->object_->destroyed_; };
  std::erase_if(components_, dead);
  std::erase_if(joining_, dead);
  std::erase_if(leaving_, dead);
  for (auto& list : stepLists_) std::erase_if(list, dead);
}

void Engine::unlist(Component* c) {
  std::erase(components_, c);
  std::erase(joining_, c);
  std::erase(leaving_, c);
  for (auto& list : stepLists_) std::erase(list, c);
}

// Takes ownership of a parentless tree. A parent counts if it belongs to this engine; otherwise
// the tree becomes a root and is treated as having an active parent.
GameObject* Engine::attach(std::unique_ptr<GameObject> tree, GameObject* parent) {
  assert(tree && !tree->parent_);
  GameObject* o = tree.get();
  if (parent && parent->engine_ == this) {
    parent->addChild(std::move(tree));
  } else {
    std::vector<GameObject*> ignored;
    o->setActiveInHierarchyRecursive(true, ignored);
    roots_.push_back(std::move(tree));
  }
  // The engine is set on the whole tree before any creation step runs, since awake() may already
  // start routines or switch components.
  registerTree(*o);
  bringToLife(*o);
  return o;
}

// Wakes and enables an object's components in order, then descends to its children. Inactive and
// destroyed objects are passed over with everything below them.
void Engine::bringToLife(GameObject& o) {
  if (!o.activeInHierarchy_ || o.destroyed_) return;
  // Indexes, not iterators: a creation step may add components or children.
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component& c = *o.components_[i];
    // An earlier component's awake() or onEnable() may have switched the object off; the rest then
    // wait for its next activation.
    if (!o.activeInHierarchy_) return;
    if (c.destroying_) continue;
    awakeComponent(c);
    // awake() may have turned the component off, or off and on again, in which case it is live
    // already and must not be enabled twice.
    if (c.enabled_ && !c.live_ && o.activeInHierarchy_) enableComponent(c);
  }
  for (size_t i = 0; i < o.children_.size(); ++i) bringToLife(*o.children_[i]);
}

// The flag is set before the call, so an awake() that leads back here does not run a second time.
void Engine::awakeComponent(Component& c) {
  if (c.awoken_) return;
  c.awoken_ = true;
  c.awake();
}

// live_ is set before onEnable(), so a component that disables itself there takes the normal
// disable path, and the check afterwards then keeps it out of the start queue. start() is queued
// until it has run once; later enables skip it.
void Engine::enableComponent(Component& c) {
  c.live_ = true;
  joinStepLists(c);
  c.onEnable();
  if (!c.started_ && !c.startQueued_ && c.live_) {
    c.startQueued_ = true;
    c.startSeq_ = startSeq_++;
    startQueue_.push_back(&c);
  }
}

// The component stays in its step lists until the next refresh, but gets no more steps because the
// walk checks live_. Its routines are not stopped here.
void Engine::disableComponent(Component& c) {
  c.live_ = false;
  if (c.listed_) leaving_.push_back(&c);
  c.onDisable();
}

// On an inactive object the component is just listed; bringToLife() wakes it once the object is
// switched on.
void Engine::componentAdded(Component& c) {
  listComponent(&c);
  if (c.object_->activeInHierarchy_ && !c.object_->destroyed_) {
    awakeComponent(c);
    if (c.enabled_ && !c.live_ && c.object_->activeInHierarchy_) enableComponent(c);
  }
}

// The flag passed in is not used: the state is worked out again from the parent's, with a root
// counting as having an active parent.
void Engine::onActivationChanged(GameObject& o, bool) {
  activationScratch_.clear();
  const bool parentActive = o.parent_ ? o.parent_->activeInHierarchy_ : true;
  o.setActiveInHierarchyRecursive(parentActive, activationScratch_);
  applyActivation(activationScratch_);
}

void Engine::applyActivation(std::vector<GameObject*>& changed) {
  if (changed.empty()) return;
  // Copy: the steps below may switch other objects and reuse the scratch list.
  std::vector<GameObject*> list;
  list.swap(changed);
  if (list.front()->activeInHierarchy_) {
    // Only the topmost changed object needs the walk; bringToLife descends.
    bringToLife(*list.front());
  } else {
    for (GameObject* g : list)
      for (auto& c : g->components_) {
        if (c->live_) disableComponent(*c);
        // Switching an object off ends its routines as well, unlike disabling a single component.
        stopRoutines(*c);
      }
  }
  list.clear();
  // Hands the larger buffer back to the caller's list, so later switches can reuse its capacity.
  if (changed.capacity() < list.capacity()) changed.swap(list);
}

// Moves the owning pointer from the old parent's list, or roots_, to the new one. The local
// position and rotation are not recalculated here. Activity is worked out only after the move, as
// it depends on the new parent.
void Engine::setParentOf(GameObject& o, GameObject* newParent) {
  structureChanged();
  std::unique_ptr<GameObject> self;
  auto& from = o.parent_ ? o.parent_->children_ : roots_;
  for (auto it = from.begin(); it != from.end(); ++it)
    if (it->get() == &o) {
      self = std::move(*it);
      from.erase(it);
      break;
    }
  assert(self);
  o.parent_ = nullptr;
  o.transformChanged();
  if (newParent) {
    newParent->children_.push_back(std::move(self));
    o.parent_ = newParent;
  } else {
    roots_.push_back(std::move(self));
  }
  activationScratch_.clear();
  o.setActiveInHierarchyRecursive(newParent ? newParent->activeInHierarchy_ : true, activationScratch_);
  applyActivation(activationScratch_);
}

// A prefab that cannot be built is logged and answered with nullptr, so callers have to check the
// result.
GameObject* Engine::instantiate(const Prefab& prefab, GameObject* parent) {
  std::string error;
  auto tree = prefab.build(error);
  if (!tree) {
    logInfo("Could not create " + prefab.resourcePath() + ": " + error);
    return nullptr;
  }
  return attach(std::move(tree), parent);
}

GameObject* Engine::instantiate(const Prefab& prefab, Vec3 position, Quat rotation, GameObject* parent) {
  std::string error;
  auto tree = prefab.build(error);
  if (!tree) {
    logInfo("Could not create " + prefab.resourcePath() + ": " + error);
    return nullptr;
  }
  // Pose first, so that creation steps see where the object stands.
  if (parent) {
    // Position and rotation are given in world space and converted to the parent's: under a parent
    // turned 90 degrees, asking for the same 90 degrees gives no local rotation.
    tree->localPosition_ = parent->inverseTransformPoint(position);
    tree->localRotation_ = glm::normalize(glm::inverse(parent->rotation()) * rotation);
  } else {
    tree->localPosition_ = position;
    tree->localRotation_ = glm::normalize(rotation);
  }
  tree->transformChanged();
  return attach(std::move(tree), parent);
}

// Marks the whole subtree at once. Searches and step walks pass over it from then on, while the
// memory stays valid until the queue is flushed.
void Engine::markDestroyed(GameObject& g) {
  structureChanged();
  g.destroyed_ = true;
  for (auto& c : g.components_) c->destroying_ = true;
  for (auto& ch : g.children_) markDestroyed(*ch);
}

// Queues an id instead of a pointer, because the object may be freed along with a parent before
// its turn comes. Null and repeated calls do nothing.
void Engine::destroy(GameObject* o) {
  if (!o || o->destroyed_) return;
  markDestroyed(*o);
  destroyQueue_.push_back(o->id());
}

void Engine::destroy(Component* c) {
  if (!c || c->destroying_) return;
  structureChanged();
  c->destroying_ = true;
  componentDestroyQueue_.push_back(c->id());
}

// The mark goes on the root, so asking for a child keeps its whole tree.
void Engine::dontDestroyOnLoad(GameObject* o) {
  if (o) o->root()->dontDestroyOnLoad_ = true;
}

// Runs the final steps but frees nothing; releaseTree() and the owner of the tree do the rest.
void Engine::tearDown(GameObject& o) {
  structureChanged();
  // Disable steps first, then destroy steps, parents before children.
  for (auto& c : o.components_) {
    if (c->live_) disableComponent(*c);
  }
  for (auto& c : o.components_) {
    c->destroying_ = true;
    stopRoutines(*c);
    // Components that never woke get no onDestroy(), and clearing the flag first keeps it from
    // running twice.
    if (c->awoken_) {
      c->awoken_ = false;
      c->onDestroy();
    }
  }
  o.destroyed_ = true;
  for (size_t i = 0; i < o.children_.size(); ++i) tearDown(*o.children_[i]);
}

// Entries in the start queue are blanked, not erased, and runStarts() skips the blanks. The dirty
// flag makes frame() sweep the other lists unless destroyNow() has done so already.
void Engine::releaseTree(GameObject& o) {
  for (auto& c : o.components_) {
    auto it = std::find(startQueue_.begin(), startQueue_.end(), c.get());
    if (it != startQueue_.end()) *it = nullptr;
  }
  componentsDirty_ = true;
  for (auto& ch : o.children_) releaseTree(*ch);
}

// Gives up ownership to the caller; dropping the result frees the object.
std::unique_ptr<GameObject> Engine::detach(GameObject& o) {
  auto& from = o.parent_ ? o.parent_->children_ : roots_;
  for (auto it = from.begin(); it != from.end(); ++it)
    if (it->get() == &o) {
      auto self = std::move(*it);
      from.erase(it);
      return self;
    }
  return nullptr;
}

// The order matters: final steps run while the object is still in its tree, then the tree is
// detached, the lists are swept, and the memory is released last.
void Engine::destroyNow(GameObject& o) {
  tearDown(o);
  releaseTree(o);
  auto self = detach(o);
  // Drop dead pointers before the memory goes.
  unlistDestroyed();
  componentsDirty_ = false;
  self.reset();
}

// Components go before objects in each round. The limit of 64 rounds stops steps that keep
// destroying more from holding up the frame; what is left waits for the next flush.
void Engine::flushDestroyed() {
  // Destroy steps may destroy more; keep going until nothing is queued.
  for (int guard = 0; guard < 64 && (!destroyQueue_.empty() || !componentDestroyQueue_.empty()); ++guard) {
    while (!componentDestroyQueue_.empty()) {
      auto* c = static_cast<Component*>(Slots::get(componentDestroyQueue_.back()));
      componentDestroyQueue_.pop_back();
      if (!c) continue;
      GameObject* o = c->object_;
      if (o->destroyed_) continue;  // goes with its object
      if (c->live_) disableComponent(*c);
      stopRoutines(*c);
      if (c->awoken_) c->onDestroy();
      // Blanked for the same reason as in releaseTree(): runStarts() expects and skips null
      // entries.
      std::replace(startQueue_.begin(), startQueue_.end(), c, static_cast<Component*>(nullptr));
      unlist(c);
      for (auto it = o->components_.begin(); it != o->components_.end(); ++it)
        if (it->get() == c) {
          // The id is withdrawn before the component is freed, so a lookup through it finds
          // nothing instead of freed memory.
          Slots::remove(c->id_);
          o->components_.erase(it);
          break;
        }
    }
    while (!destroyQueue_.empty()) {
      // A child queued after its parent went with the parent already: its handle is empty.
      auto* o = static_cast<GameObject*>(Slots::get(destroyQueue_.back()));
      // Taken from the back: after destroying a child and then its parent, the parent goes first
      // and takes the child along.
      destroyQueue_.pop_back();
      if (o) destroyNow(*o);
    }
  }
}

// Visits parents before children. A destroyed object, or an inactive one when activeOnly is set,
// hides everything below it. The child count is read again on each turn, since `fn` may add
// children.
bool visitTree(GameObject& o, bool activeOnly, const std::function<void(GameObject&)>& fn) {
  if (o.destroyed() || (activeOnly && !o.activeInHierarchy())) return true;
  fn(o);
  for (size_t i = 0; i < o.childCount(); ++i) visitTree(*o.child(i), activeOnly, fn);
  return true;
}

void Engine::visitActive(const std::function<void(GameObject&)>& fn) const {
  for (auto& r : roots_) visitTree(*r, true, fn);
}

void Engine::visitAll(const std::function<void(GameObject&)>& fn) const {
  for (auto& r : roots_) visitTree(*r, false, fn);
}

// Depth first, so a match deep under the first child wins over the second child itself. Names
// below an inactive object are not found.
static GameObject* findIn(GameObject& o, std::string_view name) {
  if (o.destroyed() || !o.activeInHierarchy()) return nullptr;
  if (o.name() == name) return &o;
  for (size_t i = 0; i < o.childCount(); ++i)
    if (GameObject* f = findIn(*o.child(i), name)) return f;
  return nullptr;
}

GameObject* Engine::find(std::string_view name) const {
  for (auto& r : roots_)
    if (GameObject* f = findIn(*r, name)) return f;
  return nullptr;
}

// For "A/B/C" the root must be named A and "B/C" is looked up below it; several roots may share
// the name, so the search goes on when one lacks the rest. Unlike find(), it does not test whether
// objects are active.
GameObject* Engine::findPath(std::string_view path) const {
  const size_t slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  for (auto& r : roots_) {
    if (r->destroyed() || r->name() != head) continue;
    if (slash == std::string_view::npos) return r.get();
    if (GameObject* f = r->findChild(path.substr(slash + 1)); f && !f->destroyed()) return f;
  }
  return nullptr;
}

// ---------------------------------------------------------------- the frame

void Engine::runStarts() {
  // A start() may enable further components; they land in startQueue_, not in the batch being
  // walked, and run in the next round. After 16 rounds the remainder waits for the next call.
  for (int guard = 0; guard < 16 && !startQueue_.empty(); ++guard) {
    startBatch_.swap(startQueue_);
    // Insertion sort: allocation-free, and the batch is small and nearly ordered.
    auto key = [](const Component* c) { return c->type_ ? c->type_->startOrder : 0; };
    for (size_t i = 1; i < startBatch_.size(); ++i) {
      Component* x = startBatch_[i];
      if (!x) continue;
      size_t j = i;
      while (j > 0 && startBatch_[j - 1] &&
             (key(startBatch_[j - 1]) > key(x) ||
              (key(startBatch_[j - 1]) == key(x) && startBatch_[j - 1]->startSeq_ > x->startSeq_))) {
        startBatch_[j] = startBatch_[j - 1];
        --j;
      }
      startBatch_[j] = x;
    }
    for (size_t i = 0; i < startBatch_.size(); ++i) {
      Component* c = startBatch_[i];
      if (!c) continue;
      // Cleared before the checks, so a component skipped here because it is off can be queued
      // again by its next enable.
      c->startQueued_ = false;
      if (c->started_ || !c->live_ || c->destroying_) continue;  // re-queued when enabled again
      c->started_ = true;
      c->start();
    }
    startBatch_.clear();
  }
}

// Applies the queued changes, then calls one step on a list that stays fixed for the walk.
// Components enabled meanwhile wait for a later walk, and those switched off or destroyed by an
// earlier call are skipped by the check made just before each step.
#define NM_FOR_EACH_RUNNING(list, step)                             \
  do {                                                              \
    if (!joining_.empty() || !leaving_.empty()) refreshStepLists(); \
    const std::vector<Component*>& all = stepLists_[list];          \
    const size_t n = all.size();                                    \
    for (size_t i = 0; i < n; ++i) {                                \
      Component* c = all[i];                                        \
      if (c->live_ && c->started_ && !c->destroying_) c->step();    \
    }                                                               \
  } while (0)

// While suspended, the component steps and routines are left out, but systems still begin, render
// and end their frame, and destruction and scene switches still happen.
void Engine::frame(double realDelta) {
  // Put back at the end, so one engine's frame can run inside another's without changing which is
  // current.
  Engine* previous = current_;
  current_ = this;
  if (suspended_) {
    clock_.beginSuspendedFrame(realDelta);
  } else {
    clock_.beginFrame(realDelta);
  }

  for (auto& s : systems_) s->beginFrame();

  if (!suspended_) {
    // A short frame may owe no physics step, so starts also run here, ahead of update().
    runStarts();
    const int steps = stepper_.advance(clock_.deltaTime());
    for (int i = 0; i < steps; ++i) {
      // Makes deltaTime() answer the fixed step for starts, fixedUpdate() and the systems'
      // physics.
      clock_.setInFixedStep(true);
      // Components created by the previous physics step get their start() before their first
      // fixedUpdate().
      runStarts();
      NM_FOR_EACH_RUNNING(kFixedStep, fixedUpdate);
      for (auto& s : systems_) s->physicsStep(clock_.fixedDeltaTime());
      clock_.setInFixedStep(false);
    }
    NM_FOR_EACH_RUNNING(kUpdateStep, update);
    // Routines go between the two walks, so lateUpdate() sees what they changed this frame.
    resumeRoutines();
    NM_FOR_EACH_RUNNING(kLateStep, lateUpdate);
  }

  // If a system claims the GUI pass, the engine leaves it out here; otherwise it follows all
  // rendering.
  bool guiOwned = false;
  for (auto& s : systems_) {
    s->render();
    guiOwned = guiOwned || s->ownsGuiPass();
  }
  if (!guiOwned) runGuiPass();

  flushDestroyed();
  if (componentsDirty_) {
    unlistDestroyed();
    componentsDirty_ = false;
  }
  switchScenes();
  for (auto& s : systems_) s->endFrame();
  clock_.endFrame();
  current_ = previous ? previous : this;
}

// Checks for suspension itself, because a system owning the pass may call it in a frame where no
// other steps run.
void Engine::runGuiPass() {
  if (suspended_) return;
  NM_FOR_EACH_RUNNING(kGuiStep, onGUI);
}

#undef NM_FOR_EACH_RUNNING

void Engine::setSuspended(bool on) {
  if (suspended_ == on) return;
  suspended_ = on;
  for (auto& s : systems_) s->onSuspend(on);
}

// ---------------------------------------------------------------- routines

void Engine::startRoutine(Component& owner, Routine routine) {
  // Takes the handle over, so from here on each path must either destroy it or store it in
  // routines_.
  Routine::Handle h = routine.release();
  if (!h) return;
  if (!owner.isActiveAndEnabled()) {
    // Like a routine started on a switched-off object: it never runs.
    h.destroy();
    return;
  }
  RoutineRecord r{h, &owner, owner.id(), -1, false};
  // A routine may start another while running; the outer one is put back afterwards so that
  // stopRoutines() still recognises it.
  Routine::Handle saved = running_;
  running_ = h;
  h.resume();
  running_ = saved;
  // A routine that never waited is finished already and is not stored.
  if (h.done()) {
    h.destroy();
    return;
  }
  scheduleRoutine(r);
  routines_.push_back(r);
}

// A wake time of -1 means the next frame. Timed waits use game time: waiting 0.5 at time 10 wakes
// at 10.5, and at time scale 0 not at all.
void Engine::scheduleRoutine(RoutineRecord& r) {
  auto& p = r.handle.promise();
  r.wakeAt = p.wantsTime ? clock_.time() + p.waitSeconds : -1;
}

// Stopped routines leave an empty record behind instead of being erased, because resumeRoutines()
// may be going through the vector by index. The one now running cannot be destroyed under itself
// and is flagged.
void Engine::stopRoutines(const Component& owner) {
  for (auto& r : routines_) {
    if (!r.handle || r.owner != &owner) continue;
    if (r.handle == running_) {
      r.cancelled = true;  // destroyed once it yields
      continue;
    }
    r.handle.destroy();
    r.handle = {};
  }
}

void Engine::resumeRoutines() {
  // Routines started during this pass have already run their first part, so they wait until the
  // next frame.
  const size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    if (!routines_[i].handle) continue;
    // The id is looked up before `owner` is followed, since the pointer may be stale once the
    // component is gone.
    if (!Slots::get(routines_[i].ownerId) || routines_[i].cancelled || routines_[i].owner->destroying_) {
      routines_[i].handle.destroy();
      routines_[i].handle = {};
      continue;
    }
    // The small allowance keeps rounding in the summed game time from delaying a wake-up by a
    // whole frame.
    if (routines_[i].wakeAt >= 0 && clock_.time() + 1e-9 < routines_[i].wakeAt) continue;
    Routine::Handle h = routines_[i].handle;
    running_ = h;
    h.resume();
    running_ = {};
    // The vector may have grown (a routine started another): index again.
    RoutineRecord& r = routines_[i];
    if (h.done() || r.cancelled) {
      h.destroy();
      r.handle = {};
    } else {
      scheduleRoutine(r);
    }
  }
  // Empty records are removed after the walk, when no index into the vector is in use any more.
  std::erase_if(routines_, [](const RoutineRecord& r) { return !r.handle; });
}

// ---------------------------------------------------------------- systems and settings

void Engine::addSystem(std::unique_ptr<System> system) {
  systemCache_.clear();  // a new system may be the first of a type asked for before
  systems_.push_back(std::move(system));
  // Lower order() comes first in each frame; the stable sort keeps systems of equal order as they
  // were added.
  std::stable_sort(systems_.begin(), systems_.end(),
                   [](const auto& a, const auto& b) { return a->order() < b->order(); });
}

// Answers at least one name, falling back to "Default" without content. The fallback is static
// because a reference to it is returned.
const std::vector<std::string>& Engine::qualityLevelNames() const {
  static const std::vector<std::string> none{"Default"};
  return content_ && !content_->qualityLevels().empty() ? content_->qualityLevels() : none;
}

void Engine::setQualityLevel(int level) {
  const int count = static_cast<int>(qualityLevelNames().size());
  if (count <= 0) return;
  // Out-of-range levels are pulled in: with 3 levels, 7 becomes 2 and -1 becomes 0. Systems hear
  // about it only if the result differs from the current level.
  level = std::clamp(level, 0, count - 1);
  if (level == quality_) return;
  quality_ = level;
  for (auto& s : systems_) s->onQualityChanged(level);
}

// Checks scheme, characters and host before handing the link to the opener, and answers true only
// if the opener accepts it. Each outcome is logged.
bool Engine::openExternalLink(std::string_view url) {
  auto startsWith = [&](std::string_view p) {
    if (url.size() < p.size()) return false;
    for (size_t i = 0; i < p.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
    return true;
  };
  const bool schemeOk = startsWith("https://") || startsWith("http://");
  // Refuses spaces, control characters and DEL anywhere in the link.
  const bool clean = std::none_of(url.begin(), url.end(), [](char ch) {
    return static_cast<unsigned char>(ch) <= 0x20 || ch == 0x7f;
  });
  const size_t hostAt = url.find("//") + 2;
  const bool hasHost = schemeOk && hostAt < url.size() && url[hostAt] != '/';
  if (!schemeOk || !clean || !hasHost) {
    logInfo("Refused to open link \"" + std::string(url) + "\": only http and https links are opened");
    return false;
  }
  const std::string u(url);
  if (!linkOpener_ || !linkOpener_(u)) {
    logInfo("Could not open link " + u);
    return false;
  }
  logInfo("Opened link " + u);
  return true;
}

}  // namespace nm
