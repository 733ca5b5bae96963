#pragma once
// Inside the physics world: Bullet objects behind the components. Only the physics sources
// include this.
#include <btBulletDynamicsCommon.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/object.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace nm {

class WheelCollider;

inline btVector3 bt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 nmv(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat nmq(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform bt(Vec3 p, Quat q) { return btTransform(bt(q), bt(p)); }

// What a Bullet collision object stands for (its user index).
enum ObjectKind : int { kNone = 0, kStandalone = 1, kBody = 2 };

// Collision filter groups.
enum : int { kGroupDynamic = 1, kGroupStatic = 2, kGroupKinematic = 4, kGroupTrigger = 16 };

// A trigger's verdict on a body, kept from their last full test: each of the body's boxes apart
// from the trigger box, or deep in it, with `room` to spare, as the two stood then. While their
// motion relative to each other since stays inside the room the verdict stands, and the test
// (a box per collider, each posed in the body) is skipped.
struct KeptVerdict {
  uint64_t otherStamp;  // the body's shape stamp
  uint64_t usedTest;    // the overlap test that last made or read it
  // As the two stood: the bases of the one that reaches more (`big`) and of the other, from the
  // first's origin to the second's, and how far the second reaches.
  btMatrix3x3 bigBasis, smallBasis;
  btVector3 offset;
  float offsetLength;
  bool selfInOther;  // the trigger is the one that reaches less
  float reach;
  float room;
  uint32_t meetMask;  // the body's colliders that meet the trigger, a bit by compound child
};

struct ColliderProxy {
  Collider* owner = nullptr;
  uint32_t serial = 0;
  PhysicsWorld* world = nullptr;  // registered in
  size_t index = 0;               // in the world's collider list
  std::unique_ptr<btCollisionShape> shape;
  // Standalone object: a static solid collider, or any trigger (a trigger on a body follows it).
  // A solid one is in Bullet's world; a trigger, which takes no part in the step, only in the
  // world's trigger trees of its layer (`triggerLeaf` in `triggerTrees[treeOf(*this)]`): the
  // moving one while it moves, the still one once it has kept still a few tests.
  std::unique_ptr<btCollisionObject> object;
  bool objectInWorld = false;
  btDbvtNode* triggerLeaf = nullptr;
  int treeLayer = 0;
  bool inMovingTree = false;
  uint8_t stillTests = 0;  // overlap tests in a row it has not moved in, in the moving tree
  Rigidbody* body = nullptr;  // attached body
  int childIndex = -1;        // in the body's compound
  bool built = false;
  Collider::ShapeKey builtKey;
  Vec3 builtScale{1};
  Vec3 builtCenter{0};
  bool builtTrigger = false;
  bool builtOnBody = false;
  float builtFriction = -1, builtBounce = -1;
  Vec3 lastPos{0};
  Quat lastRot{1, 0, 0, 0};
  // The standalone object's box (its shape's, at its pose), as of its last placing: the pose and
  // the shape change only there.
  btVector3 boxLo{0, 0, 0}, boxHi{0, 0, 0};
  Vec3 childPos{0};  // pose in the body object's frame (compound children)
  Quat childRot{1, 0, 0, 0};
  bool warned = false;
  // Trigger bookkeeping: the overlap test in which the standalone object last counted as moved
  // (placed, rebuilt or on another layer), and the layer seen then.
  uint64_t movedTest = 0;
  int seenLayer = -1;
  // Names this object's shape as built and filtered now: a new one whenever the shape, or what
  // may pass the pair rules with it, changes (0: none yet). Kept pair verdicts hold it.
  uint64_t shapeStamp = 0;
  // A trigger's kept verdicts on the bodies near it (one not read for a few tests makes room for
  // a new one), made under `verdictStamp` (its shape stamp) and `verdictEpoch` (the world's),
  // void once either changes.
  std::vector<KeptVerdict> verdicts;  // room for kMaxVerdicts, taken when the trigger is built
  static constexpr size_t kMaxVerdicts = 8;
  uint64_t verdictStamp = 0, verdictEpoch = 0;
  size_t nextVerdict = 0;  // where the next look starts: candidates come in much the same order
};

// The tree of `triggerTrees` a filed trigger is in: its layer's still one, or 32 on its moving one.
inline int treeOf(const ColliderProxy& p) { return p.treeLayer | (p.inMovingTree ? 32 : 0); }

// A trigger's box as its tree files it (as Bullet boxes what it holds: with the contact
// threshold around), at its last placing.
inline btDbvtVolume triggerBox(const ColliderProxy& p) {
  const btVector3 t(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
  return btDbvtVolume::FromMM(p.boxLo - t, p.boxHi + t);
}

struct BodyProxy {
  Rigidbody* owner = nullptr;
  PhysicsWorld* world = nullptr;
  size_t index = 0;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  // In the world: posed, stepped, tested. A kinematic body with no solid collider (one that only
  // carries triggers) has nothing for Bullet to collide or solve, and stays out of Bullet's own
  // world and broadphase (`inBullet` false): its pose and kinematic velocity are kept here.
  bool inWorld = false;
  bool inBullet = false;
  bool shapeDirty = true;
  std::vector<Collider*> colliders;  // solid colliders, compound child order
  std::vector<WheelCollider*> wheels;
  bool comSet = false;
  Vec3 com{0};      // local, in effect
  Vec3 userCom{0};  // local, as set
  // Settings in effect.
  float mass = -1, drag = -1, angularDrag = -1;
  bool kinematic = false, gravity = true;
  uint8_t freeze = 0;
  bool settingsApplied = false;
  // The object's pose as last written or read.
  Vec3 lastPos{0};
  Quat lastRot{1, 0, 0, 0};
  // Before the step, for the relative velocity of new contacts.
  Vec3 preV{0}, preW{0}, preCom{0};
  bool touching = false;
  // Trigger bookkeeping: the overlap test in which the body last counted as moved, and its pose
  // at the last test.
  uint64_t movedTest = 0;
  btTransform testedPose = btTransform::getIdentity();
  uint64_t shapeStamp = 0;  // as a standalone object's: the compound as built and posed within
};

struct OverlapPair {
  uint64_t key = 0;
  Collider* a = nullptr;
  Collider* b = nullptr;
};

struct PendingEvent {
  enum Kind { TriggerEnter, TriggerExit, CollisionEnter } kind;
  Ref<Collider> a, b;
  size_t collision = 0;  // index of the pair of records in collisionRecords
};

struct ContactGather {
  uint64_t key = 0;
  Collider* a = nullptr;
  Collider* b = nullptr;
  Collision forA, forB;
};

// Bullet's world, less two passes that cost and change nothing here.
class StepWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

 protected:
  // A kinematic body is never one of the static ones: the walk over every object, scenery
  // included, need only be one over the bodies that move. Each body's velocity comes from its own
  // poses alone, so their order changes nothing.
  void saveKinematicState(btScalar dt) override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* b = m_nonStaticRigidBodies[i];
      if (b->getActivationState() != ISLAND_SLEEPING && b->isKinematicObject()) b->saveKinematicState(dt);
    }
  }
  // Predictive contacts are swept for convex shapes only, and every body here is a compound: for
  // one, the pass predicts its motion for nothing and only resets its hit fraction.
  void createPredictiveContacts(btScalar dt) override {
    releasePredictiveContacts();
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* b = m_nonStaticRigidBodies[i];
      if (b->getCollisionShape()->isConvex())
        createPredictiveContactsInternal(&m_nonStaticRigidBodies[i], 1, dt);
      else
        b->setHitFraction(1.f);
    }
  }
};

struct PhysicsWorld::Impl {
  explicit Impl(PhysicsWorld& owner);
  ~Impl();

  PhysicsWorld& self;
  // Bullet's default pools hold 4,096 contact manifolds and 4,096 pair algorithms, about 4.4 MB
  // touched at start; track 1 with 40 physics cars keeps under 20 manifolds and 70 pairs. A pool
  // that runs out hands out heap blocks instead, so these are room, not limits.
  btDefaultCollisionConfiguration config{[] {
    btDefaultCollisionConstructionInfo sizes;
    sizes.m_defaultMaxPersistentManifoldPoolSize = 512;
    sizes.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
    return sizes;
  }()};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  StepWorld world{&dispatcher, &broadphase, &solver, &config};
  std::unique_ptr<btOverlapFilterCallback> filter;
  uint32_t layerMask[32];

  std::vector<Collider*> colliders;
  std::vector<Rigidbody*> bodies;
  std::vector<WheelCollider*> wheels;
  std::vector<Joint*> joints;
  bool attachDirty = true;
  bool jointsDirty = true;
  // Some body may be out of the world or want its shape rebuilt (set wherever one comes to be).
  bool bodiesPending = true;
  uint32_t nextSerial = 1;

  std::vector<OverlapPair> overlaps, overlapsNext, overlapsMerged;
  std::vector<OverlapPair> contacts, contactsNext;
  // Pairs that stopped touching lately (key, steps left): touching again within those steps
  // continues the same collision, so a car scraping along a wall is one contact.
  std::vector<std::pair<uint64_t, int>> parted;
  std::vector<ContactGather> gather;
  std::vector<int32_t> gatherSlots;    // open-addressed index of gather by pair key
  std::vector<uint32_t> gatherOrder;   // gather, in key order
  // Overlap tests: the number of the coming one; what moved since the last (standalone objects
  // and bodies); every pair tested again on the coming one (layer rules changed).
  uint64_t overlapTest = 1;
  std::vector<ColliderProxy*> movedStandalone;
  // The moved triggers that ride on bodies in the order they moved, then the same by body (each
  // body's in that order), and where each body's end there (by its index in `bodies`).
  std::vector<ColliderProxy*> movedOnBodies, groupMembers;
  std::vector<uint32_t> groupEnds;
  std::vector<btDbvtVolume> groupBoxes;       // their boxes, for one body's group
  std::vector<BodyProxy*> movedBodies;
  bool retestAll = true;
  uint64_t nextShapeStamp = 1;
  // Kept verdicts from before the last test of everything are void (see ColliderProxy).
  uint64_t verdictEpoch = 1;
  KeptVerdict* keptVerdict(ColliderProxy& trigger, uint64_t otherStamp);
  // Made anew, or in the place of `v` (the one found for the pair, if any).
  void keepVerdict(ColliderProxy& trigger, KeptVerdict* v, uint64_t otherStamp, const btCollisionObject* other,
                   float room, uint32_t meetMask);
  // What a body's wheel rays may meet: the solid objects whose broadphase boxes meet the box
  // around all of its rays, with those boxes (kept for its capacity).
  struct Candidate {
    btCollisionObject* object;
    btDbvtVolume box;
  };
  std::vector<Candidate> wheelCandidates;
  std::vector<Candidate> groupCandidates;  // what a body's moved triggers may meet
  std::vector<uint8_t> groupInside;        // by candidate: unknown, or whether it holds the group deep inside
  std::vector<const btDbvtNode*> queryStack;  // eachLeafMeeting's
  // The triggers' boxes, apart from Bullet's broadphase and one tree per layer: the step never
  // pairs a trigger with anything, a query that wants no triggers (a wheel's ray) walks none of
  // them, and an overlap test walks only the trees of the layers its own layer meets (the
  // camera's big volume meets the cars' visibility volumes and nothing else).
  // Each layer has two: the triggers that moved in the last overlap test (or a few before it),
  // and the ones that keep still (`treeOf`). Something solid that moved looks for the triggers
  // that did not, which test it on their behalf: on a road full of cars, whose volumes all move,
  // it walks only the still trees.
  btDbvt triggerTrees[64];
  // The trees that hold something: a walk over the trees of some layers visits only these (most
  // layers carry no trigger).
  uint64_t filledTrees = 0;
  // The layers whose moving tree holds a trigger that did not move in the coming test (found as
  // the overlap test places the triggers, before anything is tested).
  uint32_t stillInMovingTrees = 0;
  void fileTrigger(ColliderProxy& p, int layer, const btDbvtVolume& box);
  void unfileTrigger(ColliderProxy& p);
  // Into its layer's moving tree once it moved, back into the still one after a few tests without
  // moving (its filed box goes with it).
  void settleTrigger(ColliderProxy& p);
  // `f(tree)` for each tree of `trees` (a bit by index in triggerTrees) that holds something,
  // lowest first.
  template <class F>
  void eachFilledTreeOf(uint64_t trees, F&& f) const {
    for (uint64_t m = trees & filledTrees; m; m &= m - 1) f(std::countr_zero(m));
  }
  // `f(tree)` for both trees of each layer of `layers` that hold something: every still tree,
  // then every moving one.
  template <class F>
  void eachFilledTree(uint32_t layers, F&& f) const {
    eachFilledTreeOf(uint64_t{layers} << 32 | layers, f);
  }
  // The layers solid colliders have been on (a superset, never cleared): a trigger whose layer
  // meets none of them needs no walk of Bullet's broadphase.
  uint32_t solidLayers = 0;
  btAlignedObjectArray<const btDbvtNode*> rayStack;  // kept for long rays through the trigger trees
  // The objects' layer version when every trigger was last seen filed under its object's layer
  // (0: never). While it stands, a query that wants the layers of a mask needs only their trees;
  // once a layer changes, a trigger may still be filed under its old one, and every tree counts.
  uint64_t triggersFiledAt = 0;
  uint32_t triggerTreesFor(uint32_t layerMask) const;
  std::vector<PendingEvent> events;
  std::vector<Collision> collisionRecords;
  int triggerCount = 0;

  // world.cpp
  void syncStructure();
  // The scale and layer versions (GameObject) as of the last look at every collider's object.
  uint64_t scalesSeen = 0, layersSeen = 0;
  void attachColliders();
  // The world's bodies by their objects, for the attach pass: the body a collider or a wheel
  // belongs to is the one on the nearest object up its parent chain that carries one.
  std::vector<std::pair<const GameObject*, Rigidbody*>> bodyAt;
  void indexBodies();
  Rigidbody* nearestBody(const GameObject* o) const;
  void rebuildShape(Collider& c, ColliderProxy& p, Vec3 scale);
  void placeStandalone(ColliderProxy& p, bool force);
  void updateStandalone(Collider& c, ColliderProxy& p);
  void rebuildBody(Rigidbody& rb);
  void applyBodySettings(Rigidbody& rb);
  void addBodyToWorld(BodyProxy& bp);
  void removeBodyFromWorld(BodyProxy& bp);
  // The velocities of the kinematic bodies kept out of Bullet, from their change of pose over the
  // step, as Bullet works them out for its own.
  void saveHeldKinematics(float dt);
  void syncPoses();
  void syncBodyPose(Rigidbody& rb);
  void writeBack();
  void trapezoidFreeBodies(float dt);
  void syncJoints();
  void dropPairsOf(Collider& c);
  void markMoved(ColliderProxy& p);
  void markMoved(BodyProxy& bp);
  // A standalone object into and out of the world (Bullet's, or the trigger tree), and its box
  // after it moved (by `moved` since it was last placed).
  void addStandalone(ColliderProxy& p, bool trigger);
  void removeStandalone(ColliderProxy& p);
  void updateStandaloneBox(ColliderProxy& p, Vec3 moved = Vec3(0));
  // The layers that a collider's layer meets (here, as the pair tests ask it millions of times).
  uint32_t meets(const Collider& c) const { return layerMask[std::clamp(c.gameObject().layer(), 0, 31)]; }
  // events.cpp
  void findOverlaps();
  bool movedSinceTest(const btCollisionObject* o) const;
  void testTriggerPair(Collider& trigger, const btCollisionObject* other);
  // What a full test tells of keeping its verdict (see surelyOverlaps).
  struct VerdictRoom {
    float room = 0;
    uint32_t meetMask = 0;
  };
  bool surelyOverlaps(Collider& trigger, const btCollisionObject* self, const btCollisionObject* other, VerdictRoom* keep);
  void testAgainstTriggers(const btCollisionObject* mover);
  void testTrigger(Collider& trigger);
  // The triggers of one body that moved, with one walk of the trees for all of them.
  void testTriggersOfBody(ColliderProxy* const* first, size_t count);
  void testNear(Collider& trigger, const btCollisionObject* other);
  void meetInside(Collider& trigger, const btCollisionObject* other);
  void findContacts();
  ContactGather& gatherFor(uint64_t key, Collider* a, Collider* b);
  void dispatch();
  // wheels.cpp
  void stepWheels(float dt);
  // Which collider of a Bullet object (a body's compound child index, or -1).
  static Collider* colliderOf(const btCollisionObject* o, int childIndex);
  bool layerPass(const Collider& a, const Collider& b) const {
    return (meets(a) >> std::clamp(b.gameObject().layer(), 0, 31)) & 1u;
  }
  // Every leaf of `tree` whose box meets `box`, handed to `f`, in the order of Bullet's own box
  // query (a stack: an inner node's second child is looked at before its first), without its
  // call through a table for each leaf. `f` may walk again (the stack is shared, each walk above
  // the one it is inside of).
  template <class F>
  void walk(const btDbvt& tree, const btDbvtVolume& box, F&& f) {
    if (!tree.m_root) return;
    const size_t base = walkTop;
    size_t n = base;
    if (walkStack.size() < n + 2) walkStack.resize(2 * (n + 2));
    // The stack's storage and size held here, and read again when it grows, here or in a walk
    // that `f` starts.
    const btDbvtNode** stack = walkStack.data();
    size_t size = walkStack.size();
    stack[n++] = tree.m_root;
    while (n > base) {
      const btDbvtNode* node = stack[--n];
      if (!boxesMeet(node->volume, box)) continue;
      if (node->isinternal()) {
        if (size < n + 2) {
          walkStack.resize(2 * (n + 2));
          stack = walkStack.data();
          size = walkStack.size();
        }
        stack[n++] = node->childs[0];
        stack[n++] = node->childs[1];
      } else {
        walkTop = n;
        f(node);
        stack = walkStack.data();
        size = walkStack.size();
      }
    }
    walkTop = base;
  }
  // Whether two boxes meet (touching counts), as Bullet's Intersect decides it: the six
  // comparisons at once where the processor has four-wide ones (the fourth lane is left out).
  static bool boxesMeet(const btDbvtVolume& a, const btDbvtVolume& b) {
    const btVector3 &ai = a.Mins(), &ax = a.Maxs(), &bi = b.Mins(), &bx = b.Maxs();
#if defined(__SSE2__)
    const __m128 low = _mm_cmple_ps(_mm_loadu_ps(ai.m_floats), _mm_loadu_ps(bx.m_floats));
    const __m128 high = _mm_cmple_ps(_mm_loadu_ps(bi.m_floats), _mm_loadu_ps(ax.m_floats));
    return (_mm_movemask_ps(_mm_and_ps(low, high)) & 7) == 7;
#else
    return ai.x() <= bx.x() && ax.x() >= bi.x() && ai.y() <= bx.y() && ax.y() >= bi.y() && ai.z() <= bx.z() &&
           ax.z() >= bi.z();
#endif
  }
  std::vector<const btDbvtNode*> walkStack = std::vector<const btDbvtNode*>(256);
  size_t walkTop = 0;
  static btCollisionObject* solidOf(const btDbvtNode* leaf) {
    return static_cast<btCollisionObject*>(static_cast<btBroadphaseProxy*>(leaf->data)->m_clientObject);
  }
  static btCollisionObject* triggerOf(const btDbvtNode* leaf) { return static_cast<btCollisionObject*>(leaf->data); }
  // A trigger's own box as of its last placing (its tree keeps a grown one): what meets no
  // trigger's own box meets no trigger, and is refused before any narrow test.
  static bool ownBoxMeets(const btDbvtNode* leaf, const btDbvtVolume& box) {
    return boxesMeet(triggerBox(*static_cast<const ColliderProxy*>(triggerOf(leaf)->getUserPointer())), box);
  }

  // Every object whose broadphase box meets lo..hi, handed to `f`: the broadphase's moving set,
  // then its settled one, then the triggers on the layers of `triggerLayers`.
  template <class F>
  void eachInBox(const btVector3& lo, const btVector3& hi, F&& f, uint32_t triggerLayers = ~0u) {
    const btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
    for (btDbvt& set : broadphase.m_sets) walk(set, box, [&f](const btDbvtNode* leaf) { f(solidOf(leaf)); });
    eachTriggerIn(box, f, triggerLayers);
  }
  // Every solid object whose broadphase box meets `box`, with that box, into `out` (cleared
  // first), in the order eachInBox hands them.
  void solidsInBox(const btDbvtVolume& box, std::vector<Candidate>& out) {
    out.clear();
    for (btDbvt& set : broadphase.m_sets)
      eachLeafMeeting(set, box, [&out](const btDbvtNode* leaf) { out.push_back({solidOf(leaf), leaf->volume}); });
  }
  // Every leaf of `tree` whose box meets `box`, handed to `f`, in walk()'s order (an inner node's
  // second child before its first). A child goes on the stack only when its box meets: most of a
  // tree is turned away one level up, without a push and a pop. The nodes are scattered on the
  // heap and a short query's walk waits mostly on them, so a pushed child's own children are
  // asked for as it goes on the stack, and have arrived by the time it comes off. One such walk
  // at a time: `f` must not start another (walk() may nest; this one is for gathering and rays).
  template <class F>
  void eachLeafMeeting(const btDbvt& tree, const btDbvtVolume& box, F&& f) {
    const btDbvtNode* root = tree.m_root;
    if (!root || !boxesMeet(root->volume, box)) return;
    std::vector<const btDbvtNode*>& stack = queryStack;
    if (stack.size() < 2) stack.resize(64);
    size_t n = 0;
    stack[n++] = root;
    while (n > 0) {
      const btDbvtNode* node = stack[--n];
      if (node->isleaf()) {
        f(node);
        continue;
      }
      if (stack.size() < n + 2) stack.resize(2 * (n + 2));
      for (const btDbvtNode* child : node->childs) {
        stack[n] = child;
        if (!boxesMeet(child->volume, box)) continue;
        ++n;
        if (child->isinternal()) {
          __builtin_prefetch(child->childs[0]);
          __builtin_prefetch(child->childs[1]);
        }
      }
    }
  }
  // Every trigger on the layers of `layers` whose box meets `box`, with its box in its tree,
  // added to `out`.
  void triggersInBox(const btDbvtVolume& box, uint32_t layers, std::vector<Candidate>& out) {
    eachFilledTree(layers, [&](int l) {
      walk(triggerTrees[l], box, [&out, &box](const btDbvtNode* leaf) {
        const btDbvtVolume own = triggerBox(*static_cast<const ColliderProxy*>(triggerOf(leaf)->getUserPointer()));
        if (boxesMeet(own, box)) out.push_back({triggerOf(leaf), own});
      });
    });
  }
  // Every trigger on the layers of `layers` whose box meets `box`.
  template <class F>
  void eachTriggerIn(const btDbvtVolume& box, F&& f, uint32_t layers) {
    eachFilledTree(layers, [&](int l) {
      walk(triggerTrees[l], box, [&f, &box](const btDbvtNode* leaf) {
        if (ownBoxMeets(leaf, box)) f(triggerOf(leaf));
      });
    });
  }
  Rigidbody* bodyOf(const Collider& c) const { return c.proxy().body; }
};

uint64_t pairKey(const Collider& a, const Collider& b);

}  // namespace nm
