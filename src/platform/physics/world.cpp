#include <algorithm>
#include <cmath>
#include <functional>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/physics/bullet_pool.h"
#include "platform/physics/joints.h"
#include "platform/physics/wheel_collider.h"
#include "platform/physics/world_impl.h"

namespace nm {

namespace {

int clampLayer(int l) { return std::clamp(l, 0, 31); }

// Per-collider layer filter inside compounds; Bullet asks it for every child pair it tests.
bool childPairFilter(const btCollisionShape* s0, const btCollisionShape* s1) {
  auto* a = static_cast<ColliderProxy*>(s0->getUserPointer());
  auto* b = static_cast<ColliderProxy*>(s1->getUserPointer());
  if (!a || !b || !a->world || a->world != b->world) return true;
  return a->world->layersCollide(a->owner->gameObject().layer(), b->owner->gameObject().layer());
}

struct GroupFilter : btOverlapFilterCallback {
  PhysicsWorld::Impl* w;
  explicit GroupFilter(PhysicsWorld::Impl* impl) : w(impl) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
    // Two single colliders: the layer test can be made here, once per pair.
    if (o0->getUserIndex() == kStandalone && o1->getUserIndex() == kStandalone) {
      auto* a = static_cast<ColliderProxy*>(o0->getUserPointer());
      auto* b = static_cast<ColliderProxy*>(o1->getUserPointer());
      return w->layerPass(*a->owner, *b->owner);
    }
    return true;
  }
};

bool sameVec(Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool sameQuat(Quat a, Quat b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// The walks over every collider read each one and its proxy, scattered over the heap: one wait
// for memory after another. They ask for the collider some way ahead and for its proxy half as
// far ahead (by then the collider, which holds the proxy's address, has come in).
constexpr size_t kFetchAhead = 8;
inline void fetchAhead(const std::vector<Collider*>& list, size_t i) {
  const auto fetchLines = [](const void* at, int lines) {
    for (int k = 0; k < lines; ++k) __builtin_prefetch(static_cast<const char*>(at) + 64 * k);
  };
  if (i + 2 * kFetchAhead < list.size()) fetchLines(list[i + 2 * kFetchAhead], 2);
  if (i + kFetchAhead < list.size()) fetchLines(&list[i + kFetchAhead]->proxy(), 3);
}

template <class T>
void swapRemove(std::vector<T*>& list, size_t index) {
  list[index] = list.back();
  list.pop_back();
  if (index < list.size()) list[index]->proxy().index = index;
}

}  // namespace

uint64_t pairKey(const Collider& a, const Collider& b) {
  const uint64_t x = a.proxy().serial, y = b.proxy().serial;
  return x < y ? (x << 32 | y) : (y << 32 | x);
}

// ------------------------------------------------------------------ set-up

PhysicsWorld::Impl::Impl(PhysicsWorld& owner) : self(owner) {
  filter = std::make_unique<GroupFilter>(this);
  world.getPairCache()->setOverlapFilterCallback(filter.get());
  world.setGravity(btVector3(0, -9.81f, 0));
  world.getSolverInfo().m_numIterations = 10;
  // Only awake objects get new boxes each step: what we move by hand (triggers, placed bodies)
  // updates its own, and static scenery stays in the broadphase's settled tree.
  world.setForceUpdateAllAabbs(false);
  // Moved boxes find their new pairs together, once per step, rather than each searching both
  // trees the moment it moves (the cars' triggers move every step).
  broadphase.m_deferedcollide = true;
  gCompoundChildShapePairCallback = &childPairFilter;
  gCompoundCompoundChildShapePairCallback = &childPairFilter;
  std::fill(std::begin(layerMask), std::end(layerMask), ~0u);
  // Room for a road full of traffic touching and leaving, so that a pile-up does not grow the
  // step's own lists while it plays.
  for (auto* v : {&contacts, &contactsNext}) v->reserve(256);
  gather.reserve(256);
  gatherOrder.reserve(256);
  gatherSlots.assign(1024, -1);
  parted.reserve(256);
  events.reserve(256);
  collisionRecords.reserve(64);
}

PhysicsWorld::Impl::~Impl() {
  // Components outlive the world only when the engine is torn down oddly: unhook them.
  for (Joint* j : joints) {
    if (j->constraint_) world.removeConstraint(j->constraint_.get());
    j->constraint_.reset();
  }
  for (Collider* c : colliders) {
    ColliderProxy& p = c->proxy();
    removeStandalone(p);
    p.world = nullptr;
    p.body = nullptr;
  }
  for (Rigidbody* b : bodies) {
    BodyProxy& bp = b->proxy();
    if (bp.inBullet) world.removeRigidBody(bp.body.get());
    bp.inWorld = bp.inBullet = false;
    bp.world = nullptr;
    bp.colliders.clear();
    bp.wheels.clear();
  }
  for (WheelCollider* w : wheels) w->body_ = nullptr;
}

namespace {
// Before the world's members: Bullet's allocations must go to the pool from the first.
std::unique_ptr<PhysicsWorld::Impl> makeWorld(PhysicsWorld& owner) {
  bulletpool::install();
  return std::make_unique<PhysicsWorld::Impl>(owner);
}
}  // namespace

PhysicsWorld::PhysicsWorld() : impl_(makeWorld(*this)) {}
PhysicsWorld::~PhysicsWorld() = default;

// Every query through Physics asks; the engine remembers its systems by type once found.
PhysicsWorld& PhysicsWorld::of(Engine& engine) {
  if (auto* w = engine.system<PhysicsWorld>()) return *w;
  auto w = std::make_unique<PhysicsWorld>();
  PhysicsWorld& ref = *w;
  engine.addSystem(std::move(w));
  return ref;
}

PhysicsWorld& PhysicsWorld::current() { return of(Engine::current()); }

Vec3 PhysicsWorld::gravity() const { return nmv(impl_->world.getGravity()); }
void PhysicsWorld::setGravity(Vec3 g) {
  impl_->world.setGravity(bt(g));
  for (Rigidbody* b : impl_->bodies) {
    BodyProxy& bp = b->proxy();
    if (bp.gravity) bp.body->setGravity(bt(g));
    bp.body->activate(true);
  }
}

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
  a = clampLayer(a);
  b = clampLayer(b);
  if (collide) {
    impl_->layerMask[a] |= 1u << b;
    impl_->layerMask[b] |= 1u << a;
  } else {
    impl_->layerMask[a] &= ~(1u << b);
    impl_->layerMask[b] &= ~(1u << a);
  }
  impl_->retestAll = true;  // pairs that nothing moves in may now pass, or no longer
}
bool PhysicsWorld::layersCollide(int a, int b) const {
  return (impl_->layerMask[clampLayer(a)] >> clampLayer(b)) & 1u;
}
uint32_t PhysicsWorld::Impl::triggerTreesFor(uint32_t layerMask) const {
  return triggersFiledAt == layerVersion() ? layerMask : ~0u;
}

PhysicsWorld::Stats PhysicsWorld::stats() const {
  Stats s;
  s.bodies = static_cast<int>(impl_->bodies.size());
  for (Rigidbody* b : impl_->bodies)
    if (b->proxy().inWorld && b->proxy().body->isActive() && !b->isKinematic) ++s.awakeBodies;
  s.colliders = static_cast<int>(impl_->colliders.size());
  for (Collider* c : impl_->colliders) s.triggers += c->isTrigger ? 1 : 0;
  s.wheels = static_cast<int>(impl_->wheels.size());
  s.overlaps = static_cast<int>(impl_->overlaps.size());
  s.contacts = static_cast<int>(impl_->contacts.size());
  return s;
}

// ------------------------------------------------------------------ registration

void PhysicsWorld::add(Collider& c) {
  ColliderProxy& p = c.proxy();
  if (p.world == this) return;
  if (p.world) p.world->remove(c);
  p.world = this;
  if (!p.serial) p.serial = impl_->nextSerial++;
  p.index = impl_->colliders.size();
  p.built = false;
  p.body = nullptr;
  impl_->colliders.push_back(&c);
  impl_->attachDirty = true;
  impl_->layersSeen = 0;  // its layer is looked at on the next step
}

void PhysicsWorld::remove(Collider& c) {
  ColliderProxy& p = c.proxy();
  if (p.world != this) return;
  Impl& w = *impl_;
  w.dropPairsOf(c);
  std::erase(w.movedStandalone, &p);
  w.removeStandalone(p);
  if (p.body && p.builtOnBody) {
    BodyProxy& bp = p.body->proxy();
    // The compound holds this collider's shape: take it out before the shape goes.
    w.removeBodyFromWorld(bp);
    while (bp.compound->getNumChildShapes() > 0) bp.compound->removeChildShapeByIndex(bp.compound->getNumChildShapes() - 1);
    bp.shapeDirty = true;
    w.bodiesPending = true;
  }
  p.body = nullptr;
  p.object.reset();
  p.shape.reset();
  p.built = false;
  swapRemove(w.colliders, p.index);
  p.world = nullptr;
  w.attachDirty = true;
}

void PhysicsWorld::add(Rigidbody& b) {
  BodyProxy& bp = b.proxy();
  if (bp.world == this) return;
  if (bp.world) bp.world->remove(b);
  bp.world = this;
  bp.index = impl_->bodies.size();
  bp.shapeDirty = true;
  impl_->bodiesPending = true;
  bp.settingsApplied = false;
  impl_->bodies.push_back(&b);
  impl_->attachDirty = true;
  impl_->jointsDirty = true;
}

void PhysicsWorld::remove(Rigidbody& b) {
  BodyProxy& bp = b.proxy();
  if (bp.world != this) return;
  Impl& w = *impl_;
  w.removeBodyFromWorld(bp);
  while (bp.compound->getNumChildShapes() > 0) bp.compound->removeChildShapeByIndex(bp.compound->getNumChildShapes() - 1);
  for (Collider* c : w.colliders)
    if (c->proxy().body == &b) {
      c->proxy().body = nullptr;
      c->proxy().built = false;  // becomes static, or joins a body further up
    }
  for (WheelCollider* wh : bp.wheels) wh->body_ = nullptr;
  bp.colliders.clear();
  bp.wheels.clear();
  swapRemove(w.bodies, bp.index);
  bp.world = nullptr;
  w.attachDirty = true;
  w.jointsDirty = true;
}

void PhysicsWorld::add(WheelCollider& wh) {
  if (std::find(impl_->wheels.begin(), impl_->wheels.end(), &wh) != impl_->wheels.end()) return;
  impl_->wheels.push_back(&wh);
  impl_->attachDirty = true;
}

void PhysicsWorld::remove(WheelCollider& wh) {
  auto it = std::find(impl_->wheels.begin(), impl_->wheels.end(), &wh);
  if (it == impl_->wheels.end()) return;
  impl_->wheels.erase(it);
  if (wh.body_) std::erase(wh.body_->proxy().wheels, &wh);
  wh.body_ = nullptr;
  wh.grounded_ = false;
}

void PhysicsWorld::add(Joint& j) {
  if (std::find(impl_->joints.begin(), impl_->joints.end(), &j) != impl_->joints.end()) return;
  impl_->joints.push_back(&j);
  impl_->jointsDirty = true;
}

const std::vector<Joint*>& PhysicsWorld::joints() const { return impl_->joints; }

void PhysicsWorld::remove(Joint& j) {
  auto it = std::find(impl_->joints.begin(), impl_->joints.end(), &j);
  if (it == impl_->joints.end()) return;
  if (j.constraint_) impl_->world.removeConstraint(j.constraint_.get());
  j.constraint_.reset();
  impl_->joints.erase(it);
}

void PhysicsWorld::Impl::dropPairsOf(Collider& c) {
  auto involves = [&c](const OverlapPair& p) { return p.a == &c || p.b == &c; };
  std::erase_if(overlaps, involves);
  std::erase_if(contacts, involves);
}

// ------------------------------------------------------------------ structure

namespace {
size_t componentIndex(const GameObject& o, const Component* c) {
  size_t k = 0;
  while (k < o.componentCount() && o.component(k) != c) ++k;
  return k;
}
}  // namespace

void PhysicsWorld::Impl::indexBodies() {
  bodyAt.clear();
  for (Rigidbody* b : bodies) bodyAt.push_back({&b->gameObject(), b});
  // By object; two bodies on one object in its components' order, so that the first of them
  // stands for it, as a look along the object's components would find it.
  std::sort(bodyAt.begin(), bodyAt.end(), [](const auto& x, const auto& y) {
    if (x.first != y.first) return std::less<>()(x.first, y.first);
    return componentIndex(*x.first, x.second) < componentIndex(*y.first, y.second);
  });
}

Rigidbody* PhysicsWorld::Impl::nearestBody(const GameObject* o) const {
  for (; o; o = o->parent()) {
    auto it = std::lower_bound(bodyAt.begin(), bodyAt.end(), o,
                               [](const auto& e, const GameObject* key) { return std::less<>()(e.first, key); });
    if (it != bodyAt.end() && it->first == o) return it->second;
  }
  return nullptr;
}

void PhysicsWorld::Impl::attachColliders() {
  indexBodies();
  for (Collider* c : colliders) {
    ColliderProxy& p = c->proxy();
    Rigidbody* want = nearestBody(&c->gameObject());
    if (want == p.body && p.built) continue;
    if (p.body && p.builtOnBody) {
      BodyProxy& old = p.body->proxy();
      removeBodyFromWorld(old);
      old.shapeDirty = true;
      bodiesPending = true;
    }
    if (want) {
      want->proxy().shapeDirty = true;
      bodiesPending = true;
    }
    p.body = want;
    p.built = false;
  }
  for (Rigidbody* b : bodies) b->proxy().wheels.clear();
  for (WheelCollider* wh : wheels) {
    wh->body_ = nearestBody(&wh->gameObject());
    if (wh->body_) {
      wh->body_->proxy().wheels.push_back(wh);
    } else if (!wh->warned_) {
      wh->warned_ = true;
      logInfo("WheelCollider on \"" + wh->gameObject().path() + "\" has no Rigidbody on it or above it; it does nothing");
    }
  }
  for (Rigidbody* b : bodies) {
    BodyProxy& bp = b->proxy();
    const float n = static_cast<float>(bp.wheels.size());
    for (WheelCollider* wh : bp.wheels) wh->sprungMass_ = n > 0 ? b->mass / n : 0;
  }
}

void PhysicsWorld::Impl::rebuildShape(Collider& c, ColliderProxy& p, Vec3 scale) {
  const bool onBody = p.body && !c.isTrigger;
  if (p.body && p.builtOnBody) {
    BodyProxy& bp = p.body->proxy();
    removeBodyFromWorld(bp);
    while (bp.compound->getNumChildShapes() > 0) bp.compound->removeChildShapeByIndex(bp.compound->getNumChildShapes() - 1);
    bp.shapeDirty = true;
    bodiesPending = true;
  }
  removeStandalone(p);
  p.object.reset();
  p.shape.reset();
  if (p.body && !c.canMove() && !p.warned) {
    p.warned = true;
    logInfo("MeshCollider on \"" + c.gameObject().path() + "\" is concave but belongs to a body; using its convex hull");
  }
  c.gameObject().watchScale();  // its next change of world scale is seen (syncStructure)
  p.shape = c.buildShape(scale);
  p.shape->setUserPointer(&p);
  if (!c.isTrigger) solidLayers |= 1u << clampLayer(c.gameObject().layer());
  p.builtKey = c.shapeKey();
  p.builtScale = scale;
  p.builtCenter = c.shapeCenter();
  p.builtTrigger = c.isTrigger;
  p.builtOnBody = onBody;
  p.builtFriction = c.friction;
  p.builtBounce = c.bounciness;
  p.built = true;
  if (onBody) {
    p.body->proxy().shapeDirty = true;
    bodiesPending = true;
    return;
  }
  p.object = std::make_unique<btCollisionObject>();
  p.object->setCollisionShape(p.shape.get());
  p.object->setUserIndex(kStandalone);
  p.object->setUserPointer(&p);
  p.object->setFriction(c.friction);
  p.object->setRestitution(c.bounciness);
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (c.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  p.object->setCollisionFlags(flags);
  if (c.isTrigger) p.verdicts.reserve(ColliderProxy::kMaxVerdicts);
  // Asleep for Bullet, so that its step leaves the box alone (a static object is otherwise
  // re-boxed every step, and re-boxing takes it out of the broadphase's settled tree); the
  // placing below updates the box whenever the collider moves.
  p.object->forceActivationState(ISLAND_SLEEPING);
  placeStandalone(p, true);
  addStandalone(p, c.isTrigger);
}

void PhysicsWorld::Impl::addStandalone(ColliderProxy& p, bool trigger) {
  if (p.objectInWorld) return;
  if (trigger) {
    // Triggers take no part in the step; their overlaps are tested after it.
    fileTrigger(p, clampLayer(p.owner->gameObject().layer()), triggerBox(p));
  } else {
    world.addCollisionObject(p.object.get(), kGroupStatic, kGroupDynamic);
  }
  p.objectInWorld = true;
}

void PhysicsWorld::Impl::removeStandalone(ColliderProxy& p) {
  if (!p.objectInWorld) return;
  if (p.triggerLeaf) {
    unfileTrigger(p);
  } else {
    world.removeCollisionObject(p.object.get());
  }
  p.objectInWorld = false;
}

void PhysicsWorld::Impl::fileTrigger(ColliderProxy& p, int layer, const btDbvtVolume& box) {
  p.treeLayer = layer;
  const int t = treeOf(p);
  p.triggerLeaf = triggerTrees[t].insert(box, p.object.get());
  filledTrees |= uint64_t{1} << t;
}

void PhysicsWorld::Impl::unfileTrigger(ColliderProxy& p) {
  const int t = treeOf(p);
  btDbvt& tree = triggerTrees[t];
  tree.remove(p.triggerLeaf);
  p.triggerLeaf = nullptr;
  if (!tree.m_root) filledTrees &= ~(uint64_t{1} << t);
}

// Called for a filed trigger whose motion this test does not match its tree (one that moved in the
// still tree, or kept still in the moving one).
void PhysicsWorld::Impl::settleTrigger(ColliderProxy& p) {
  // A few tests' grace before it counts as still: a body coming to rest, or a car stopping at the
  // lights for a moment, is not re-filed back and forth.
  constexpr uint8_t kStillTests = 8;
  const bool moved = p.movedTest == overlapTest;
  if (!moved && ++p.stillTests < kStillTests) {
    stillInMovingTrees |= 1u << p.treeLayer;
    return;
  }
  const btDbvtVolume box = p.triggerLeaf->volume;
  unfileTrigger(p);
  p.inMovingTree = moved;
  p.stillTests = 0;
  fileTrigger(p, p.treeLayer, box);
}

void PhysicsWorld::Impl::updateStandaloneBox(ColliderProxy& p, Vec3 moved) {
  if (!p.objectInWorld) return;
  if (p.triggerLeaf) {
    btDbvtVolume box = triggerBox(p);
    if (const int layer = clampLayer(p.owner->gameObject().layer()); layer != p.treeLayer) {
      unfileTrigger(p);
      fileTrigger(p, layer, box);
    } else {
      // The tree keeps a box grown by a margin and a few steps of the last move, and is redone
      // only when the trigger leaves it: a car's volumes are re-filed every few steps, not every
      // one. (Queries get a few more candidates, each refused by its own box.) A jump (a segment
      // brought forward, a car put back) is no motion to grow along.
      if (p.triggerLeaf->volume.Contain(box)) return;  // most steps: the tree's own first look
      constexpr float kMargin = 0.1f, kStepsAhead = 16, kJump = 5;
      const Vec3 ahead = glm::dot(moved, moved) < kJump * kJump ? moved * kStepsAhead : Vec3(0);
      triggerTrees[treeOf(p)].update(p.triggerLeaf, box, bt(ahead), kMargin);
    }
  } else {
    world.updateSingleAabb(p.object.get());
  }
}

void PhysicsWorld::Impl::placeStandalone(ColliderProxy& p, bool force) {
  GameObject& o = p.owner->gameObject();
  const Vec3 pos = o.position();
  const Quat rot = o.rotation();
  if (force) p.shapeStamp = nextShapeStamp++;
  if (!force && sameVec(pos, p.lastPos) && sameQuat(rot, p.lastRot)) return;
  const Vec3 moved = force ? Vec3(0) : pos - p.lastPos;
  p.lastPos = pos;
  p.lastRot = rot;
  const Vec3 at = o.transformPoint(p.builtCenter);
  p.object->setWorldTransform(bt(at, rot));
  p.object->getCollisionShape()->getAabb(p.object->getWorldTransform(), p.boxLo, p.boxHi);
  updateStandaloneBox(p, moved);
  markMoved(p);
}

void PhysicsWorld::Impl::markMoved(ColliderProxy& p) {
  if (p.movedTest == overlapTest) return;
  p.movedTest = overlapTest;
  movedStandalone.push_back(&p);
}

void PhysicsWorld::Impl::markMoved(BodyProxy& bp) { bp.movedTest = overlapTest; }

void PhysicsWorld::Impl::removeBodyFromWorld(BodyProxy& bp) {
  if (!bp.inWorld) return;
  // Constraints must not outlive their bodies' place in the world.
  for (Joint* j : joints)
    if (j->constraint_ && (j->builtSelf_ == bp.owner || j->builtOther_ == bp.owner)) {
      world.removeConstraint(j->constraint_.get());
      j->constraint_.reset();
      j->builtSelf_ = j->builtOther_ = nullptr;
    }
  jointsDirty = true;
  if (bp.inBullet) world.removeRigidBody(bp.body.get());
  bp.inWorld = bp.inBullet = false;
  bodiesPending = true;
}

void PhysicsWorld::Impl::saveHeldKinematics(float dt) {
  for (Rigidbody* rb : bodies) {
    BodyProxy& bp = rb->proxy();
    if (bp.inWorld && !bp.inBullet && bp.kinematic && bp.body->getActivationState() != ISLAND_SLEEPING)
      bp.body->saveKinematicState(dt);
  }
}

void PhysicsWorld::Impl::addBodyToWorld(BodyProxy& bp) {
  if (bp.inWorld) return;
  GameObject& o = bp.owner->gameObject();
  const Vec3 pos = o.position();
  const Quat rot = o.rotation();
  const btTransform t = bt(pos + rot * bp.com, rot);
  bp.body->setWorldTransform(t);
  bp.body->setInterpolationWorldTransform(t);
  bp.lastPos = pos;
  bp.lastRot = rot;
  bp.inWorld = true;
  // A crash sensor's shell (triggers on a kinematic body that follows its car) would only pair
  // with its own car in Bullet's broadphase every step, for nothing.
  if (!bp.kinematic || !bp.colliders.empty()) {
    const bool kin = bp.kinematic;
    world.addRigidBody(bp.body.get(), kin ? kGroupKinematic : kGroupDynamic,
                       kin ? kGroupDynamic : (kGroupDynamic | kGroupStatic | kGroupKinematic));
    if (!bp.gravity) bp.body->setGravity(btVector3(0, 0, 0));
    bp.inBullet = true;
  }
  markMoved(bp);
  bp.shapeStamp = nextShapeStamp++;
  jointsDirty = true;
}

void PhysicsWorld::Impl::rebuildBody(Rigidbody& rb) {
  BodyProxy& bp = rb.proxy();
  removeBodyFromWorld(bp);
  GameObject& bo = rb.gameObject();
  const Vec3 bpos = bo.position();
  const Quat brot = bo.rotation();
  const Quat inv = glm::inverse(brot);
  bp.colliders.clear();
  for (Collider* c : colliders) {
    ColliderProxy& p = c->proxy();
    if (p.body == &rb && p.builtOnBody) bp.colliders.push_back(c);
  }
  // Poses relative to the body, and the automatic centre of mass.
  Vec3 weighted(0);
  float total = 0;
  for (Collider* c : bp.colliders) {
    ColliderProxy& p = c->proxy();
    GameObject& co = c->gameObject();
    p.childPos = inv * (co.transformPoint(p.builtCenter) - bpos);
    p.childRot = glm::normalize(inv * co.rotation());
    const float v = std::max(1e-6f, c->volume(p.builtScale));
    weighted += p.childPos * v;
    total += v;
  }
  bp.com = bp.comSet ? bp.userCom : (total > 0 ? weighted / total : Vec3(0));
  auto compound = std::make_unique<btCompoundShape>(bp.colliders.size() > 8, static_cast<int>(bp.colliders.size()));
  for (size_t i = 0; i < bp.colliders.size(); ++i) {
    ColliderProxy& p = bp.colliders[i]->proxy();
    p.childIndex = static_cast<int>(i);
    compound->addChildShape(bt(p.childPos - bp.com, p.childRot), p.shape.get());
  }
  bp.body->setCollisionShape(compound.get());
  bp.compound = std::move(compound);
  bp.shapeStamp = nextShapeStamp++;
  if (!bp.colliders.empty()) {
    const Collider& first = *bp.colliders.front();
    bp.body->setFriction(first.friction);
    bp.body->setRestitution(first.bounciness);
  }
  // Fast bodies sweep a sphere so that they do not pass through walls in one step.
  btVector3 lo, hi;
  bp.compound->getAabb(btTransform::getIdentity(), lo, hi);
  const btVector3 ext = (hi - lo) * 0.5f;
  const float minHalf = bp.colliders.empty() ? 0.1f : std::max(0.01f, std::min({ext.x(), ext.y(), ext.z()}));
  bp.body->setCcdMotionThreshold(minHalf * 0.5f);
  bp.body->setCcdSweptSphereRadius(minHalf * 0.4f);
  // Low enough that a body that still jitters or creeps never falls asleep.
  bp.body->setSleepingThresholds(0.1f, 0.1f);
  bp.shapeDirty = false;
  bp.settingsApplied = false;
  applyBodySettings(rb);
}

void PhysicsWorld::Impl::applyBodySettings(Rigidbody& rb) {
  BodyProxy& bp = rb.proxy();
  btRigidBody& b = *bp.body;
  const float mass = rb.mass > 0 ? rb.mass : 1e-3f;
  const uint8_t freeze = static_cast<uint8_t>((rb.freezePositionX ? 1 : 0) | (rb.freezePositionY ? 2 : 0) |
                                              (rb.freezePositionZ ? 4 : 0) |
                                              ((rb.freezeRotation || rb.freezeRotationX) ? 8 : 0) |
                                              ((rb.freezeRotation || rb.freezeRotationY) ? 16 : 0) |
                                              ((rb.freezeRotation || rb.freezeRotationZ) ? 32 : 0));
  const bool same = bp.settingsApplied && bp.mass == mass && bp.drag == rb.drag && bp.angularDrag == rb.angularDrag &&
                    bp.kinematic == rb.isKinematic && bp.gravity == rb.useGravity && bp.freeze == freeze;
  if (same) return;
  const bool kinematicChanged = !bp.settingsApplied || bp.kinematic != rb.isKinematic;
  const bool wasIn = bp.inWorld;
  if (kinematicChanged) removeBodyFromWorld(bp);

  btVector3 inertia(0, 0, 0);
  if (bp.colliders.empty()) {
    const float i = 0.4f * mass * 0.25f;
    inertia.setValue(i, i, i);
  } else {
    bp.compound->calculateLocalInertia(mass, inertia);
  }
  b.setMassProps(mass, inertia);
  b.updateInertiaTensor();
  constexpr float dt = 0.02f;
  auto damping = [](float d) {
    const float keep = std::clamp(1.0f - d * dt, 0.0f, 1.0f);
    return std::clamp(1.0f - std::pow(keep, 1.0f / dt), 0.0f, 1.0f);
  };
  b.setDamping(damping(std::max(0.0f, rb.drag)), damping(std::max(0.0f, rb.angularDrag)));
  b.setLinearFactor(btVector3(freeze & 1 ? 0 : 1, freeze & 2 ? 0 : 1, freeze & 4 ? 0 : 1));
  b.setAngularFactor(btVector3(freeze & 8 ? 0 : 1, freeze & 16 ? 0 : 1, freeze & 32 ? 0 : 1));
  int flags = b.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (rb.isKinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  b.setCollisionFlags(flags);
  b.setFlags(rb.useGravity ? (b.getFlags() & ~BT_DISABLE_WORLD_GRAVITY) : (b.getFlags() | BT_DISABLE_WORLD_GRAVITY));
  b.setGravity(rb.useGravity ? world.getGravity() : btVector3(0, 0, 0));
  if (kinematicChanged) {
    if (rb.isKinematic) {
      b.forceActivationState(DISABLE_DEACTIVATION);
    } else {
      b.forceActivationState(ACTIVE_TAG);
      b.setDeactivationTime(0);
    }
  }
  if (bp.settingsApplied && bp.kinematic != rb.isKinematic) {
    // A switched body starts from rest: a kinematic body's velocity is only its pose's change.
    b.setLinearVelocity(btVector3(0, 0, 0));
    b.setAngularVelocity(btVector3(0, 0, 0));
  }
  b.activate(true);
  bp.mass = mass;
  bp.drag = rb.drag;
  bp.angularDrag = rb.angularDrag;
  bp.kinematic = rb.isKinematic;
  bp.gravity = rb.useGravity;
  bp.freeze = freeze;
  bp.settingsApplied = true;
  for (WheelCollider* wh : bp.wheels) wh->sprungMass_ = mass / static_cast<float>(bp.wheels.size());
  if (kinematicChanged && wasIn) addBodyToWorld(bp);
}

void PhysicsWorld::Impl::syncStructure() {
  if (attachDirty) {
    attachColliders();
    attachDirty = false;
  }
  // A collider's world scale is its object's to work out, which would touch every object that
  // carries one; while no watched scale has changed, each is the one its shape was built at.
  const bool scalesMoved = scaleVersion() != scalesSeen;
  scalesSeen = scaleVersion();
  for (size_t i = 0; i < colliders.size(); ++i) {
    fetchAhead(colliders, i);
    Collider& c = *colliders[i];
    ColliderProxy& p = c.proxy();
    const bool onBody = p.body && !c.isTrigger;
    const Vec3 scale = scalesMoved || !p.built ? c.gameObject().lossyScale() : p.builtScale;
    if (!p.built || !(c.shapeKey() == p.builtKey) || !sameVec(scale, p.builtScale) ||
        !sameVec(c.shapeCenter(), p.builtCenter) || c.isTrigger != p.builtTrigger || onBody != p.builtOnBody) {
      rebuildShape(c, p, c.gameObject().lossyScale());
    } else if (c.friction != p.builtFriction || c.bounciness != p.builtBounce) {
      p.builtFriction = c.friction;
      p.builtBounce = c.bounciness;
      if (p.object) {
        p.object->setFriction(c.friction);
        p.object->setRestitution(c.bounciness);
      } else if (p.body) {
        p.body->proxy().shapeDirty = true;
        bodiesPending = true;
      }
    }
  }
  for (Rigidbody* rb : bodies) {
    BodyProxy& bp = rb->proxy();
    if (bp.shapeDirty) rebuildBody(*rb);
    applyBodySettings(*rb);
    if (!bp.inWorld) addBodyToWorld(bp);
  }
  bodiesPending = false;  // every body built and in the world
  if (jointsDirty) syncJoints();
}

void PhysicsWorld::sync() {
  Impl& w = *impl_;
  const bool pending = w.attachDirty || w.jointsDirty || w.bodiesPending;
  // Every collider that loses its shape (added, removed, its body gone) marks the attachment
  // dirty, and a structure pass builds every collider: no need to look at each one here, which
  // every ray cast would pay for.
  if (pending) w.syncStructure();
}

// ------------------------------------------------------------------ poses

void PhysicsWorld::Impl::syncBodyPose(Rigidbody& rb) {
  BodyProxy& bp = rb.proxy();
  btRigidBody& b = *bp.body;
  GameObject& o = rb.gameObject();
  const Vec3 pos = o.position();
  const Quat rot = o.rotation();
  if (bp.kinematic) {
    // Bullet takes the kinematic velocity from the change of pose over the step.
    b.setWorldTransform(bt(pos + rot * bp.com, rot));
  } else if (!sameVec(pos, bp.lastPos) || !sameQuat(rot, bp.lastRot)) {
    const btTransform t = bt(pos + rot * bp.com, rot);
    b.setWorldTransform(t);
    b.setInterpolationWorldTransform(t);
    b.activate(true);
    world.updateSingleAabb(&b);
  }
  bp.lastPos = pos;
  bp.lastRot = rot;
  // Colliders on child objects that moved relative to the body.
  const Quat inv = glm::inverse(rot);
  for (Collider* c : bp.colliders) {
    ColliderProxy& p = c->proxy();
    GameObject& co = c->gameObject();
    if (&co == &o) continue;
    const Vec3 cp = inv * (co.transformPoint(p.builtCenter) - pos);
    const Quat cr = glm::normalize(inv * co.rotation());
    if (glm::length(cp - p.childPos) < 1e-6f && std::abs(glm::dot(cr, p.childRot)) > 0.9999999f) continue;
    p.childPos = cp;
    p.childRot = cr;
    bp.compound->updateChildTransform(p.childIndex, bt(cp - bp.com, cr), true);
    bp.shapeStamp = nextShapeStamp++;
    b.activate(true);
    markMoved(bp);
  }
  bp.preV = nmv(b.getLinearVelocity());
  bp.preW = nmv(b.getAngularVelocity());
  bp.preCom = nmv(b.getCenterOfMassPosition());
}

void PhysicsWorld::Impl::syncPoses() {
  for (Rigidbody* rb : bodies)
    if (rb->proxy().inWorld) syncBodyPose(*rb);
  // While no object changed its layer and no collider came in, every collider is on the layer
  // seen last, and its object need not be looked at for it.
  const bool layersMoved = layerVersion() != layersSeen;
  layersSeen = layerVersion();
  for (size_t i = 0; i < colliders.size(); ++i) {
    fetchAhead(colliders, i);
    Collider* c = colliders[i];
    ColliderProxy& p = c->proxy();
    // A collider put on another layer may meet triggers it did not (or no longer) meet.
    if (const int layer = layersMoved ? c->gameObject().layer() : p.seenLayer; layer != p.seenLayer) {
      p.seenLayer = layer;
      if (!c->isTrigger) solidLayers |= 1u << clampLayer(layer);
      if (p.object) {
        markMoved(p);
        p.shapeStamp = nextShapeStamp++;
      } else if (p.body) {
        markMoved(p.body->proxy());
        p.body->proxy().shapeStamp = nextShapeStamp++;
      }
      if (p.triggerLeaf) updateStandaloneBox(p);  // into its layer's tree
    }
    // Triggers take no part in the step and no query between here and the overlap test after it
    // looks at them (the wheels' rays want none): they are placed once, there.
    if (p.object && !p.triggerLeaf) placeStandalone(p, false);
  }
  triggersFiledAt = layerVersion();
}

void PhysicsWorld::Impl::writeBack() {
  for (Rigidbody* rb : bodies) {
    BodyProxy& bp = rb->proxy();
    if (!bp.inWorld || bp.kinematic || !bp.body->isActive()) continue;
    const btTransform& t = bp.body->getWorldTransform();
    const Quat rot = glm::normalize(nmq(t.getRotation()));
    const Vec3 pos = nmv(t.getOrigin()) - rot * bp.com;
    GameObject& o = rb->gameObject();
    o.setPositionAndRotation(pos, rot);
    // Read back, so the next step's comparison sees exactly what the object holds.
    bp.lastPos = o.position();
    bp.lastRot = o.rotation();
  }
}

// Bullet moves a body by its velocity after the step, which for a falling body overshoots by half
// a step of acceleration each step (2 % over a 1 s fall). A body that touches nothing, rides on no
// wheel and hangs on no joint moves by the mean of its velocities before and after the step
// instead: exact for free flight. Touching bodies keep Bullet's motion, which their contacts need.
void PhysicsWorld::Impl::trapezoidFreeBodies(float dt) {
  for (Rigidbody* rb : bodies) rb->proxy().touching = false;
  const int n = dispatcher.getNumManifolds();
  for (int m = 0; m < n; ++m) {
    btPersistentManifold* man = dispatcher.getManifoldByIndexInternal(m);
    if (man->getNumContacts() == 0) continue;
    for (const btCollisionObject* o : {man->getBody0(), man->getBody1()})
      if (o->getUserIndex() == kBody) static_cast<BodyProxy*>(o->getUserPointer())->touching = true;
  }
  for (Rigidbody* rb : bodies) {
    BodyProxy& bp = rb->proxy();
    btRigidBody& b = *bp.body;
    if (!bp.inWorld || bp.kinematic || bp.touching || !b.isActive() || b.getNumConstraintRefs() > 0) continue;
    bool onWheels = false;
    for (WheelCollider* w : bp.wheels) onWheels = onWheels || w->isGrounded();
    if (onWheels) continue;
    btTransform t = b.getWorldTransform();
    t.setOrigin(t.getOrigin() + (bt(bp.preV) - b.getLinearVelocity()) * (0.5f * dt) * b.getLinearFactor());
    b.setWorldTransform(t);
  }
}

// ------------------------------------------------------------------ joints

void PhysicsWorld::Impl::syncJoints() {
  jointsDirty = false;
  for (Joint* j : joints) {
    Rigidbody* self = j->gameObject().getComponent<Rigidbody>();
    if (self && !self->proxy().inWorld) self = nullptr;
    Rigidbody* other = j->connectedBody.get();
    const bool otherMissing = other && !other->proxy().inWorld;
    if (otherMissing) other = nullptr;
    if (j->constraint_ && j->builtSelf_ == self && j->builtOther_ == other) continue;
    if (j->constraint_) world.removeConstraint(j->constraint_.get());
    j->constraint_.reset();
    j->builtSelf_ = j->builtOther_ = nullptr;
    if (!self || otherMissing) continue;  // waits for its bodies
    j->constraint_ = j->build(*self, other);
    if (!j->constraint_) continue;
    if (j->breakForce > 0) j->constraint_->setBreakingImpulseThreshold(j->breakForce * 0.02f);
    world.addConstraint(j->constraint_.get(), true);
    j->builtSelf_ = self;
    j->builtOther_ = other;
  }
}

// ------------------------------------------------------------------ the step

void PhysicsWorld::physicsStep(float dt) {
  Impl& w = *impl_;
  w.syncStructure();
  w.syncPoses();
  if (dt > 0) {
    w.saveHeldKinematics(dt);
    w.world.stepSimulation(dt, 0, dt);
  }
  w.trapezoidFreeBodies(dt);
  w.writeBack();
  // The wheels cast from the poses the step has just given the bodies (cast from the poses before
  // it, every contact would trail its wheel by a step's travel), and their forces go into the
  // next step.
  w.stepWheels(dt);
  w.findOverlaps();
  w.findContacts();
  w.dispatch();
  // Joints that broke in this step switch themselves off (and leave the list).
  for (size_t i = w.joints.size(); i-- > 0;) {
    if (i >= w.joints.size()) continue;
    Joint* j = w.joints[i];
    if (j->constraint_ && !j->constraint_->isEnabled()) j->setEnabled(false);
  }
}

}  // namespace nm
