// Trigger overlaps and new contacts after the step, and the callbacks they cause.
#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>

#include "platform/core/object.h"
#include "platform/physics/world_impl.h"

namespace nm {

namespace {

// Whether `trigger` (whose object is `self`) tests the pair it may form with `o`.
bool triggerWants(const PhysicsWorld::Impl& w, const Collider& trigger, const btCollisionObject* self,
                  const btCollisionObject* o) {
  if (o == self) return false;
  const Rigidbody* mine = trigger.proxy().body;
  if (o->getUserIndex() == kStandalone) {
    Collider* other = static_cast<ColliderProxy*>(o->getUserPointer())->owner;
    if (mine && other->proxy().body == mine) return false;
    if (&other->gameObject() == &trigger.gameObject()) return false;
    // Two triggers: the one with the lower serial tests the pair.
    if (other->isTrigger && other->proxy().serial < trigger.proxy().serial) return false;
    return w.layerPass(trigger, *other);
  }
  if (o->getUserIndex() == kBody) return static_cast<BodyProxy*>(o->getUserPointer())->owner != mine;
  return false;
}

struct TriggerTest : btCollisionWorld::ContactResultCallback {
  PhysicsWorld::Impl* w;
  Collider* trigger;
  const btCollisionObject* self;
  std::vector<OverlapPair>* out;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return triggerWants(*w, *trigger, self, static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }

  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    const bool selfFirst = w0->getCollisionObject() == self;
    const btCollisionObject* other = selfFirst ? w1->getCollisionObject() : w0->getCollisionObject();
    const int index = selfFirst ? index1 : index0;
    Collider* c = PhysicsWorld::Impl::colliderOf(other, index);
    if (!c || c == trigger || cp.getDistance() > 0) return 0;
    if (&c->gameObject() == &trigger->gameObject() || !w->layerPass(*trigger, *c)) return 0;
    out->push_back({pairKey(*trigger, *c), trigger, c});
    return 0;
  }
};

bool byKey(const OverlapPair& a, const OverlapPair& b) { return a.key < b.key; }

ColliderProxy* standaloneTrigger(const btCollisionObject* o) {
  if (o->getUserIndex() != kStandalone) return nullptr;
  auto* p = static_cast<ColliderProxy*>(o->getUserPointer());
  return p->owner->isTrigger ? p : nullptr;
}

// The Bullet object a collider's shape sits in: its own, or its body's compound.
const btCollisionObject* objectOf(const Collider& c) {
  const ColliderProxy& p = c.proxy();
  if (p.object) return p.object.get();
  return p.body ? p.body->proxy().body.get() : nullptr;
}

// Velocity of a collider's point just before the step.
Vec3 preStepVelocity(const Collider& c, Vec3 p) {
  const Rigidbody* rb = c.proxy().body;
  if (!rb) return Vec3(0);
  const BodyProxy& bp = rb->proxy();
  if (bp.kinematic) return nmv(bp.body->getVelocityInLocalPoint(bt(p) - bp.body->getCenterOfMassPosition()));
  return bp.preV + glm::cross(bp.preW, p - bp.preCom);
}

void addPoint(Collision& c, Vec3 point, Vec3 normal, float separation, Collider* self, Collider* other) {
  if (c.contactCount >= Collision::kMaxContacts) return;
  c.points[c.contactCount++] = {point, normal, separation, self, other};
}

template <class F>
void callAll(GameObject& o, F&& f) {
  if (o.destroyed() || !o.activeInHierarchy()) return;
  for (size_t i = 0; i < o.componentCount(); ++i) {
    Component* comp = o.component(i);
    if (comp->isActiveAndEnabled()) f(*comp);
  }
}

// The collider's object, then its body's object when that is another one.
template <class F>
void deliver(Collider& c, F&& f) {
  GameObject& o = c.gameObject();
  callAll(o, f);
  if (Rigidbody* rb = c.proxy().body; rb && &rb->gameObject() != &o) callAll(rb->gameObject(), f);
}

// How two box shapes at poses `ta` and `tb` surely stand, by the 15 separating axes of two
// boxes, without the contact test:
//   kApart  the full boxes (margins included, which hold what any of Bullet's box tests sees)
//           are more than a millimetre apart along some axis: no contact test finds them touching;
//   kMeet   the cores (the boxes less their margins, which every one of Bullet's box tests
//           holds) overlap by more than a millimetre along every axis: every contact test finds
//           them into each other;
//   kInDoubt otherwise (within the margins of touching), or not two boxes.
enum class BoxPair { kApart, kMeet, kInDoubt };

// With `roomOut`, the room too: how far the two boxes' points may move in all (each box's points by
// at most its share) before the verdict may change; 0 when it cannot be told cheaply. For kApart
// it is the gap along the separating axis found, less the slack and the rounding of the figures;
// for kMeet the depth of one box's centre in the other's core beyond the room that meeting at
// once asks for (the centre moves with its box, the core's points with theirs; the asked room
// grows by 2e-3 of the move). Each figure here comes from sums of products of at most about the
// centre distance and the extents, rounded to about 1e-7 of them: 1e-5 of their sum covers that.
BoxPair classifyBoxes(const btCollisionShape* a, const btTransform& ta, const btCollisionShape* b, const btTransform& tb,
                      float* roomOut = nullptr) {
  float unwanted = 0;
  float& room = roomOut ? *roomOut : unwanted;
  room = 0;
  if (a->getShapeType() != BOX_SHAPE_PROXYTYPE || b->getShapeType() != BOX_SHAPE_PROXYTYPE) return BoxPair::kInDoubt;
  constexpr float kSlack = 1e-3f;
  const auto& boxA = *static_cast<const btBoxShape*>(a);
  const auto& boxB = *static_cast<const btBoxShape*>(b);
  const btVector3 fa = boxA.getHalfExtentsWithMargin(), fb = boxB.getHalfExtentsWithMargin();
  const btVector3 ca = boxA.getHalfExtentsWithoutMargin(), cb = boxB.getHalfExtentsWithoutMargin();
  const btMatrix3x3& A = ta.getBasis();
  const btMatrix3x3& B = tb.getBasis();
  const btVector3 d = tb.getOrigin() - ta.getOrigin();
  const btVector3 t(A.getColumn(0).dot(d), A.getColumn(1).dot(d), A.getColumn(2).dot(d));
  const btVector3 &pa = ta.getOrigin(), &pb = tb.getOrigin();
  const float rounding = !roomOut ? 0 : 1e-5f * (std::abs(d[0]) + std::abs(d[1]) + std::abs(d[2]) + fa[0] + fa[1] + fa[2] + fb[0] + fb[1] + fb[2]) +
                         1e-6f * (std::abs(pa[0]) + std::abs(pa[1]) + std::abs(pa[2]) + std::abs(pb[0]) + std::abs(pb[1]) + std::abs(pb[2])) +
                         1e-5f;
  // Room left once a centre lies `depth` inside a core where `asked` is what meeting at once asks.
  auto meetRoom = [&](float depth, float asked) { return std::max(0.0f, (depth - asked - rounding) / 1.002f); };
  // A small box deep inside a big one (a car's crash shell inside its road segment's volume):
  // b's centre lies inside a's core with room to spare on every side. Then along every axis
  // below a's core alone reaches past b's centre by that room, and the room covers the slack and
  // the rounding of the sums (about 1e-6 of the figures in them, over an axis length of at
  // least 1e-3).
  {
    const float tMax = std::max({std::abs(t[0]), std::abs(t[1]), std::abs(t[2])});
    const float asked = kSlack + 1e-2f + 2e-3f * (tMax + ca[ca.maxAxis()] + cb[cb.maxAxis()]);
    if (std::abs(t[0]) + asked < ca[0] && std::abs(t[1]) + asked < ca[1] && std::abs(t[2]) + asked < ca[2]) {
      if (roomOut) room = meetRoom(std::min({ca[0] - std::abs(t[0]), ca[1] - std::abs(t[1]), ca[2] - std::abs(t[2])}), asked);
      return BoxPair::kMeet;
    }
  }
  // b's axes in a's frame (a's transpose times b, summed as Bullet's product sums), a row at a
  // time: a pair apart along one of a's own axes (most are) needs only the rows up to it.
  float R[3][3], absR[3][3];
  auto row = [&](int i) {
    for (int j = 0; j < 3; ++j) {
      R[i][j] = A[0][i] * B[0][j] + A[1][i] * B[1][j] + A[2][i] * B[2][j];
      absR[i][j] = std::abs(R[i][j]);
    }
  };
  // Along one axis of length `len`: the centres `dist` apart, the two boxes reaching `full`
  // together with their full extents (widened a little for edges near parallel) and `core`
  // with their cores. Rounding is covered by the slack. Only an axis not much shorter than a
  // unit one tells a gap in metres well enough to keep.
  bool meet = true;
  constexpr float kLoose = 1e-5f;
  auto axis = [&](float dist, float full, float core, float len) {
    if (dist > full + kSlack) {
      if (!roomOut) return true;
      if (len > 0.1f) room = std::max(0.0f, (dist - full - rounding) / (len * 1.00001f) - kSlack);
      // The widest gap along the six face axes, which may be far more than the first one found
      // (a car in the next lane, well behind).
      for (int i = 0; i < 3; ++i) row(i);
      float widest = 0;
      for (int i = 0; i < 3; ++i)
        widest = std::max(widest, std::abs(t[i]) - fa[i] - fb[0] * (absR[i][0] + kLoose) - fb[1] * (absR[i][1] + kLoose) -
                                      fb[2] * (absR[i][2] + kLoose));
      for (int j = 0; j < 3; ++j)
        widest = std::max(widest, std::abs(t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j]) - fa[0] * (absR[0][j] + kLoose) -
                                      fa[1] * (absR[1][j] + kLoose) - fa[2] * (absR[2][j] + kLoose) - fb[j]);
      room = std::max(room, (widest - rounding) / 1.00001f - kSlack);
      return true;
    }
    if (meet && !(dist < core - kSlack * len)) meet = false;
    return false;
  };
  for (int i = 0; i < 3; ++i) {
    row(i);
    const float full = fa[i] + fb[0] * (absR[i][0] + kLoose) + fb[1] * (absR[i][1] + kLoose) + fb[2] * (absR[i][2] + kLoose);
    const float core = ca[i] + cb[0] * absR[i][0] + cb[1] * absR[i][1] + cb[2] * absR[i][2];
    if (axis(std::abs(t[i]), full, core, 1)) return BoxPair::kApart;
  }
  // Not apart along a's own axes, and a's centre deep inside b's core (a car's thin crash plate
  // reaching into the body of the car ahead): they meet, as above with the boxes' parts swapped.
  if (meet) {
    const btVector3 u(-B.getColumn(0).dot(d), -B.getColumn(1).dot(d), -B.getColumn(2).dot(d));
    const float uMax = std::max({std::abs(u[0]), std::abs(u[1]), std::abs(u[2])});
    const float asked = kSlack + 1e-2f + 2e-3f * (uMax + ca[ca.maxAxis()] + cb[cb.maxAxis()]);
    if (std::abs(u[0]) + asked < cb[0] && std::abs(u[1]) + asked < cb[1] && std::abs(u[2]) + asked < cb[2]) {
      if (roomOut) room = meetRoom(std::min({cb[0] - std::abs(u[0]), cb[1] - std::abs(u[1]), cb[2] - std::abs(u[2])}), asked);
      return BoxPair::kMeet;
    }
  }
  for (int j = 0; j < 3; ++j) {
    const float dist = std::abs(t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j]);
    const float full = fa[0] * (absR[0][j] + kLoose) + fa[1] * (absR[1][j] + kLoose) + fa[2] * (absR[2][j] + kLoose) + fb[j];
    const float core = ca[0] * absR[0][j] + ca[1] * absR[1][j] + ca[2] * absR[2][j] + cb[j];
    if (axis(dist, full, core, 1)) return BoxPair::kApart;
  }
  // The edge-by-edge axes, of length sin(angle between the edges): parallel edges give none.
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const float len2 = 1 - R[i][j] * R[i][j];
      if (len2 < 1e-6f) continue;
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const float dist = std::abs(t[i2] * R[i1][j] - t[i1] * R[i2][j]);
      const float full = fa[i1] * (absR[i2][j] + kLoose) + fa[i2] * (absR[i1][j] + kLoose) +
                         fb[j1] * (absR[i][j2] + kLoose) + fb[j2] * (absR[i][j1] + kLoose);
      const float core = ca[i1] * absR[i2][j] + ca[i2] * absR[i1][j] + cb[j1] * absR[i][j2] + cb[j2] * absR[i][j1];
      if (axis(dist, full, core, std::sqrt(len2))) return BoxPair::kApart;
    }
  }
  return meet ? BoxPair::kMeet : BoxPair::kInDoubt;
}

// Whether two boxes meet, or by how much, hangs on where each stands relative to the other
// alone. Held in the frame of the one that reaches more, the other's points have moved since by
// at most the change of the offset between the two, plus the turn of the first times that offset
// and the second's reach, plus the second's own turn times its reach (the change of the relative
// basis, the first's transpose times the second's, is at most the sum of the two turns). A turn
// is bounded by the Frobenius norm of the change of basis, and the rounding of working all this
// out at the two places by `poseRounding`.
float turnOf(const btMatrix3x3& from, const btMatrix3x3& to) {
  float turn = 0;
  for (int i = 0; i < 3; ++i) {
    const btVector3 r = to[i] - from[i];
    turn += r.dot(r);
  }
  return std::sqrt(turn);
}
float relativeMotion(const KeptVerdict& v, const btTransform& big, const btTransform& small) {
  const float bigTurn = turnOf(v.bigBasis, big.getBasis());
  const float smallTurn = turnOf(v.smallBasis, small.getBasis());
  const float shift = (small.getOrigin() - big.getOrigin() - v.offset).length();
  return (shift + bigTurn * (v.offsetLength + v.reach) + smallTurn * v.reach) * 1.00001f + 1e-6f;
}
float poseRounding(const btTransform& a, const btTransform& b) {
  const btVector3 &pa = a.getOrigin(), &pb = b.getOrigin();
  return 2e-6f * (std::abs(pa[0]) + std::abs(pa[1]) + std::abs(pa[2]) + std::abs(pb[0]) + std::abs(pb[1]) + std::abs(pb[2]));
}

// No point of the object's shape lies farther than this from its origin (margins included).
float reachOf(const btCollisionObject* o) {
  btVector3 lo, hi;
  o->getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
  const btVector3 far(std::max(std::abs(lo.x()), std::abs(hi.x())), std::max(std::abs(lo.y()), std::abs(hi.y())),
                      std::max(std::abs(lo.z()), std::abs(hi.z())));
  return far.length() * 1.00001f;
}


// Whether the box shape of `o` holds all of `box` (a group of boxes' box, margins included) deep
// inside its core: so deep that each box of the group, centre and all, lies inside the core with
// more room on every side than classifyBoxes asks of its own "deep inside" answer (which grows
// with the reach of either box, the small one's at most the group box's half diagonal), and the
// rounding of the sums here (about 1e-6 of the figures in them) covered besides. Every box of the
// group then surely meets the shape, whichever of the two tests the pair.
bool holdsDeepInside(const btCollisionObject* o, const btDbvtVolume& box) {
  const btCollisionShape* s = o->getCollisionShape();
  if (s->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
  const btVector3 core = static_cast<const btBoxShape*>(s)->getHalfExtentsWithoutMargin();
  const btTransform& t = o->getWorldTransform();
  const btMatrix3x3& B = t.getBasis();
  const btVector3 centre = box.Center(), half = box.Extents();
  const btVector3 d = centre - t.getOrigin();
  const btVector3& po = t.getOrigin();
  const float coreMax = core[core.maxAxis()];
  const float rounding = 1e-4f * (std::abs(d[0]) + std::abs(d[1]) + std::abs(d[2]) + core[0] + core[1] + core[2] +
                                  half[0] + half[1] + half[2]) +
                         1e-5f * (std::abs(po[0]) + std::abs(po[1]) + std::abs(po[2]) + std::abs(centre[0]) +
                                  std::abs(centre[1]) + std::abs(centre[2])) +
                         1e-4f;
  const float room = 1e-3f + 1e-2f + 2e-3f * (2 * coreMax + half.length()) + rounding;
  for (int i = 0; i < 3; ++i) {
    const float dist = std::abs(B[0][i] * d[0] + B[1][i] * d[1] + B[2][i] * d[2]);
    const float reach = half[0] * std::abs(B[0][i]) + half[1] * std::abs(B[1][i]) + half[2] * std::abs(B[2][i]);
    if (!(dist + reach + room < core[i])) return false;
  }
  return true;
}


}  // namespace

// The pairs a trigger surely forms with `other` without the contact test: every one of its
// colliders that passes the pair rules either surely meets the trigger box or is surely apart
// from it. False when any is in doubt, and the contact test decides them all. With `keep`, also
// whether the verdict can be kept and how: `keep->room` tells how long it holds (0: not to be
// kept), the least of the pairs' (with none classified, as long as the rules stand), and
// `keep->meetMask` which of a body's colliders met.
bool PhysicsWorld::Impl::surelyOverlaps(Collider& trigger, const btCollisionObject* self, const btCollisionObject* other,
                                        VerdictRoom* keep) {
  const btCollisionShape* ts = self->getCollisionShape();
  const btTransform& tt = self->getWorldTransform();
  if (ts->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
  const size_t mark = overlapsNext.size();
  const uint32_t layers = meets(trigger);
  float least = std::numeric_limits<float>::max();
  uint32_t met = 0;
  auto consider = [&](Collider* c, const btCollisionShape* s, const btTransform& t, int bit) {
    if (!c || c == &trigger || &c->gameObject() == &trigger.gameObject() ||
        !((layers >> std::clamp(c->gameObject().layer(), 0, 31)) & 1u))
      return true;
    float r = 0;
    switch (classifyBoxes(ts, tt, s, t, keep ? &r : nullptr)) {
      case BoxPair::kApart: least = std::min(least, r); return true;
      case BoxPair::kInDoubt: return false;
      case BoxPair::kMeet: break;
    }
    least = std::min(least, r);
    met |= bit < 32 ? 1u << bit : 0;
    if (bit >= 32) least = 0;
    overlapsNext.push_back({pairKey(trigger, *c), &trigger, c});
    return true;
  };
  bool sure = true;
  if (other->getUserIndex() == kStandalone) {
    sure = consider(static_cast<ColliderProxy*>(other->getUserPointer())->owner, other->getCollisionShape(),
                    other->getWorldTransform(), 0);
  } else if (other->getUserIndex() == kBody) {
    auto* bp = static_cast<BodyProxy*>(other->getUserPointer());
    const auto* compound = static_cast<const btCompoundShape*>(other->getCollisionShape());
    if (compound->getShapeType() != COMPOUND_SHAPE_PROXYTYPE ||
        compound->getNumChildShapes() != static_cast<int>(bp->colliders.size()))
      return false;
    const btTransform& bt0 = other->getWorldTransform();
    for (int i = 0; i < compound->getNumChildShapes() && sure; ++i)
      sure = consider(bp->colliders[static_cast<size_t>(i)], compound->getChildShape(i), bt0 * compound->getChildTransform(i), i);
  } else {
    return false;
  }
  if (!sure) {
    overlapsNext.resize(mark);
    return false;
  }
  // The room holds for the pairs classified: the ones the rules passed over count as the rules
  // stand, and any change of those (a layer, a rule) makes new stamps or tests all again.
  if (keep && least > 0) {
    keep->room = least;
    keep->meetMask = met;
  }
  return true;
}

KeptVerdict* PhysicsWorld::Impl::keptVerdict(ColliderProxy& trigger, uint64_t otherStamp) {
  std::vector<KeptVerdict>& kept = trigger.verdicts;
  if (trigger.verdictStamp != trigger.shapeStamp || trigger.verdictEpoch != verdictEpoch) {
    kept.clear();
    trigger.verdictStamp = trigger.shapeStamp;
    trigger.verdictEpoch = verdictEpoch;
    return nullptr;
  }
  const size_t n = kept.size();
  for (size_t k = 0, i = trigger.nextVerdict; k < n; ++k, ++i) {
    if (i >= n) i = 0;
    if (kept[i].otherStamp == otherStamp) {
      trigger.nextVerdict = i + 1;
      return &kept[i];
    }
  }
  return nullptr;
}

void PhysicsWorld::Impl::keepVerdict(ColliderProxy& trigger, KeptVerdict* v, uint64_t otherStamp,
                                     const btCollisionObject* other, float room, uint32_t meetMask) {
  const btCollisionObject* self = trigger.object.get();
  if (!v) {
    // In the place of one not read for a few tests, or a new one up to kMaxVerdicts (their room
    // is taken when the trigger is built: a step never grows the list), or else in the place of
    // the one read longest ago.
    constexpr uint64_t kKeepTests = 4;
    std::vector<KeptVerdict>& kept = trigger.verdicts;
    for (KeptVerdict& old : kept)
      if (old.usedTest + kKeepTests < overlapTest) {
        v = &old;
        break;
      }
    if (!v && kept.size() < ColliderProxy::kMaxVerdicts) {
      if (kept.capacity() < ColliderProxy::kMaxVerdicts) kept.reserve(ColliderProxy::kMaxVerdicts);
      v = &kept.emplace_back();
    }
    if (!v)
      v = &*std::min_element(kept.begin(), kept.end(),
                             [](const KeptVerdict& a, const KeptVerdict& b) { return a.usedTest < b.usedTest; });
    v->otherStamp = otherStamp;
    const float selfReach = reachOf(self), otherReach = reachOf(other);
    v->selfInOther = selfReach <= otherReach;
    v->reach = std::min(selfReach, otherReach);
  }
  v->usedTest = overlapTest;
  const btTransform& big = v->selfInOther ? other->getWorldTransform() : self->getWorldTransform();
  const btTransform& small = v->selfInOther ? self->getWorldTransform() : other->getWorldTransform();
  v->bigBasis = big.getBasis();
  v->smallBasis = small.getBasis();
  v->offset = small.getOrigin() - big.getOrigin();
  v->offsetLength = v->offset.length() * 1.00001f;
  v->room = room - poseRounding(self->getWorldTransform(), other->getWorldTransform());
  v->meetMask = meetMask;
}

bool PhysicsWorld::Impl::movedSinceTest(const btCollisionObject* o) const {
  if (retestAll || !o) return true;
  if (o->getUserIndex() == kStandalone) return static_cast<ColliderProxy*>(o->getUserPointer())->movedTest == overlapTest;
  if (o->getUserIndex() == kBody) return static_cast<BodyProxy*>(o->getUserPointer())->movedTest == overlapTest;
  return true;
}

// The narrow test of one trigger against one object, from the trigger's side.
void PhysicsWorld::Impl::testTriggerPair(Collider& trigger, const btCollisionObject* other) {
  const btCollisionObject* self = trigger.proxy().object.get();
  if (!triggerWants(*this, trigger, self, other)) return;
  ColliderProxy& tp = trigger.proxy();
  // A standalone box is classified about as fast as a kept verdict is found and checked: only
  // bodies (a box per collider, each posed in the body) keep theirs.
  const uint64_t otherStamp = other->getUserIndex() == kBody ? static_cast<const BodyProxy*>(other->getUserPointer())->shapeStamp : 0;
  KeptVerdict* v = otherStamp ? keptVerdict(tp, otherStamp) : nullptr;
  if (v) {
    // The two moved so little relative to each other since that no point can have crossed the
    // room.
    const btTransform &ts = self->getWorldTransform(), &to = other->getWorldTransform();
    if (relativeMotion(*v, v->selfInOther ? to : ts, v->selfInOther ? ts : to) + poseRounding(ts, to) < v->room) {
      v->usedTest = overlapTest;
      for (uint32_t m = v->meetMask; m; m &= m - 1) {
        Collider* c = static_cast<const BodyProxy*>(other->getUserPointer())->colliders[static_cast<size_t>(std::countr_zero(m))];
        overlapsNext.push_back({pairKey(trigger, *c), &trigger, c});
      }
      return;
    }
  }
  VerdictRoom made;
  if (surelyOverlaps(trigger, self, other, otherStamp && tp.shapeStamp ? &made : nullptr)) {
    if (made.room > 0) keepVerdict(tp, v, otherStamp, other, made.room, made.meetMask);
    return;
  }
  TriggerTest t;
  t.w = this;
  t.trigger = &trigger;
  t.self = self;
  t.out = &overlapsNext;
  world.contactPairTest(const_cast<btCollisionObject*>(self), const_cast<btCollisionObject*>(other), t);
}

// A trigger that moved, against one object near it. Of two triggers, the one with the lower
// serial tests the pair; when that one did not move, this one tests on its behalf.
void PhysicsWorld::Impl::testNear(Collider& trigger, const btCollisionObject* o) {
  const btCollisionObject* self = trigger.proxy().object.get();
  if (o == self) return;
  if (ColliderProxy* other = standaloneTrigger(o); other && other->serial < trigger.proxy().serial) {
    if (!movedSinceTest(o)) testTriggerPair(*other->owner, self);
    return;
  }
  testTriggerPair(trigger, o);
}

// A trigger that moved, against everything near it on the layers it meets.
void PhysicsWorld::Impl::testTrigger(Collider& trigger) {
  auto near = [&](const btCollisionObject* o) { testNear(trigger, o); };
  const ColliderProxy& p = trigger.proxy();
  const uint32_t layers = meets(trigger);
  if (layers & solidLayers)
    eachInBox(p.boxLo, p.boxHi, near, layers);
  else
    eachTriggerIn(btDbvtVolume::FromMM(p.boxLo, p.boxHi), near, layers);
}

// Triggers riding on one body (a car's crash shell) move together: one walk of the trees with
// the box around all of them gathers what each would find with its own, in the same order.
void PhysicsWorld::Impl::testTriggersOfBody(ColliderProxy* const* first, size_t count) {
  if (count == 1) return testTrigger(*first[0]->owner);
  groupBoxes.clear();
  uint32_t layers = 0;
  for (size_t k = 0; k < count; ++k) {
    groupBoxes.push_back(btDbvtVolume::FromMM(first[k]->boxLo, first[k]->boxHi));
    layers |= meets(*first[k]->owner);
  }
  btDbvtVolume all = groupBoxes[0];
  for (size_t k = 1; k < count; ++k) Merge(all, groupBoxes[k], all);
  groupCandidates.clear();
  const size_t solids = (layers & solidLayers) ? (solidsInBox(all, groupCandidates), groupCandidates.size()) : 0;
  triggersInBox(all, layers, groupCandidates);
  // A big still trigger around the whole group (a road segment's volume around a car) answers
  // each box of it at once: found out the first time a box of the group asks.
  constexpr uint8_t kUnknown = 2;
  groupInside.assign(groupCandidates.size(), kUnknown);
  for (size_t k = 0; k < count; ++k) {
    Collider& trigger = *first[k]->owner;
    const uint32_t mine = meets(trigger);
    const bool wantSolids = (mine & solidLayers) != 0;
    const bool box = first[k]->object->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE;
    for (size_t i = 0; i < groupCandidates.size(); ++i) {
      const Candidate& c = groupCandidates[i];
      if (!Intersect(c.box, groupBoxes[k])) continue;
      if (i < solids ? !wantSolids : !((mine >> static_cast<ColliderProxy*>(c.object->getUserPointer())->treeLayer) & 1u))
        continue;
      if (i >= solids && box) {
        if (groupInside[i] == kUnknown) groupInside[i] = c.box.Contain(all) && holdsDeepInside(c.object, all);
        if (groupInside[i]) {
          meetInside(trigger, c.object);
          continue;
        }
      }
      testNear(trigger, c.object);
    }
  }
}

// testNear for a trigger box that lies deep inside the box trigger `o`: the pair rules as
// testNear and testTriggerPair ask them, and the pair without a test of where the two stand.
void PhysicsWorld::Impl::meetInside(Collider& trigger, const btCollisionObject* o) {
  Collider* a = &trigger;
  Collider* b = static_cast<ColliderProxy*>(o->getUserPointer())->owner;
  const btCollisionObject* other = o;
  // Of two triggers, the one with the lower serial tests the pair (when it did not move itself).
  if (b->proxy().serial < trigger.proxy().serial) {
    if (movedSinceTest(o)) return;
    std::swap(a, b);
    other = trigger.proxy().object.get();
  }
  if (!triggerWants(*this, *a, a->proxy().object.get(), other)) return;
  overlapsNext.push_back({pairKey(*a, *b), a, b});
}

// Something solid that moved, against the triggers near it that did not (those that did test
// it themselves), on the layers its colliders meet: the still trees of those layers, and the
// moving ones only where a trigger in them kept still this time.
void PhysicsWorld::Impl::testAgainstTriggers(const btCollisionObject* mover) {
  uint32_t layers = 0;
  if (mover->getUserIndex() == kStandalone) {
    layers = meets(*static_cast<ColliderProxy*>(mover->getUserPointer())->owner);
  } else if (mover->getUserIndex() == kBody) {
    for (const Collider* c : static_cast<BodyProxy*>(mover->getUserPointer())->colliders) layers |= meets(*c);
  }
  if (!layers) return;
  btVector3 lo, hi;
  mover->getCollisionShape()->getAabb(mover->getWorldTransform(), lo, hi);
  const btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
  eachFilledTreeOf(uint64_t{layers & stillInMovingTrees} << 32 | layers, [&](int tree) {
    walk(triggerTrees[tree], box, [&](const btDbvtNode* leaf) {
      const btCollisionObject* o = triggerOf(leaf);
      ColliderProxy* t = standaloneTrigger(o);
      if (t && !movedSinceTest(o) && ownBoxMeets(leaf, box)) testTriggerPair(*t->owner, mover);
    });
  });
}

// Overlaps are tested again only where a member moved since the last test; a pair in which
// nothing moved keeps its state, so parked scenery and sleeping bodies cost no narrow test.
void PhysicsWorld::Impl::findOverlaps() {
  overlapsNext.clear();
  if (retestAll) ++verdictEpoch;  // testing everything again trusts no kept verdict
  size_t kept = 0;  // pairs carried over untested, at the front of overlapsNext
  stillInMovingTrees = 0;
  for (Collider* c : colliders) {
    ColliderProxy& p = c->proxy();
    if (!c->isTrigger || !p.object) continue;
    placeStandalone(p, false);
    // Most triggers stay where they are filed: moving in the moving trees, still in the still ones.
    if (p.triggerLeaf && (p.movedTest == overlapTest) != p.inMovingTree)
      settleTrigger(p);
    else
      p.stillTests = 0;
  }
  // Bodies moved in the step: their boxes must be where they are now, not where they were. (As
  // Bullet's own pass, in its order, less the kinematic bodies: the step does not move them, and
  // their boxes are the ones it gave them.)
  const btCollisionObjectArray& objects = world.getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i)
    if (btCollisionObject* o = objects[i]; o->isActive() && !o->isStaticOrKinematicObject()) world.updateSingleAabb(o);
  movedBodies.clear();
  for (Rigidbody* rb : bodies) {
    BodyProxy& bp = rb->proxy();
    if (!bp.inWorld) continue;
    if (const btTransform& t = bp.body->getWorldTransform(); !(t == bp.testedPose)) {
      bp.testedPose = t;
      markMoved(bp);
    }
    if (bp.movedTest == overlapTest) movedBodies.push_back(&bp);
  }
  if (retestAll) {
    for (Collider* c : colliders)
      if (c->isTrigger && c->proxy().objectInWorld) testTrigger(*c);
  } else {
    for (const OverlapPair& pair : overlaps)
      if (!movedSinceTest(objectOf(*pair.a)) && !movedSinceTest(objectOf(*pair.b))) overlapsNext.push_back(pair);
    kept = overlapsNext.size();
    movedOnBodies.clear();
    for (ColliderProxy* p : movedStandalone) {
      if (!p->objectInWorld) continue;
      if (p->owner->isTrigger && p->body)
        movedOnBodies.push_back(p);
      else if (p->owner->isTrigger)
        testTrigger(*p->owner);
      else
        testAgainstTriggers(p->object.get());
    }
    // By body, and in the order they moved within one: counted into place, body by body.
    groupEnds.assign(bodies.size() + 1, 0);
    for (const ColliderProxy* p : movedOnBodies) ++groupEnds[p->body->proxy().index + 1];
    for (size_t b = 1; b < groupEnds.size(); ++b) groupEnds[b] += groupEnds[b - 1];
    groupMembers.resize(movedOnBodies.size());
    for (ColliderProxy* p : movedOnBodies) groupMembers[groupEnds[p->body->proxy().index]++] = p;
    for (size_t b = 0, start = 0; b < bodies.size(); start = groupEnds[b++])
      if (groupEnds[b] > start) testTriggersOfBody(groupMembers.data() + start, groupEnds[b] - start);
    for (BodyProxy* bp : movedBodies) testAgainstTriggers(bp->body.get());
  }
  retestAll = false;
  movedStandalone.clear();
  ++overlapTest;
  // The kept pairs are in key order already: only the ones found now are sorted, then merged.
  std::sort(overlapsNext.begin() + static_cast<std::ptrdiff_t>(kept), overlapsNext.end(), byKey);
  if (kept > 0 && kept < overlapsNext.size()) {
    overlapsMerged.clear();
    std::merge(overlapsNext.begin(), overlapsNext.begin() + static_cast<std::ptrdiff_t>(kept),
               overlapsNext.begin() + static_cast<std::ptrdiff_t>(kept), overlapsNext.end(), std::back_inserter(overlapsMerged), byKey);
    overlapsNext.swap(overlapsMerged);
  }
  overlapsNext.erase(std::unique(overlapsNext.begin(), overlapsNext.end(),
                                 [](const OverlapPair& a, const OverlapPair& b) { return a.key == b.key; }),
                     overlapsNext.end());
  // Differences, in key order: exits first, then entries.
  size_t i = 0, j = 0;
  while (i < overlaps.size() || j < overlapsNext.size()) {
    if (j == overlapsNext.size() || (i < overlaps.size() && overlaps[i].key < overlapsNext[j].key)) {
      events.push_back({PendingEvent::TriggerExit, overlaps[i].a, overlaps[i].b, 0});
      ++i;
    } else if (i == overlaps.size() || overlapsNext[j].key < overlaps[i].key) {
      events.push_back({PendingEvent::TriggerEnter, overlapsNext[j].a, overlapsNext[j].b, 0});
      ++j;
    } else {
      ++i;
      ++j;
    }
  }
  overlaps.swap(overlapsNext);
}

// The gathered pair with `key`, made when new: an open-addressed table over `gather`, so that
// gathering stays linear in the contact points.
ContactGather& PhysicsWorld::Impl::gatherFor(uint64_t key, Collider* a, Collider* b) {
  if (gatherSlots.size() < 2 * (gather.size() + 1)) {
    // A power of two, so that the mask reaches every slot (any other size leaves slots that the
    // probe never visits, and a full reachable set probes forever).
    gatherSlots.assign(std::bit_ceil(std::max<size_t>(64, 4 * (gather.size() + 1))), -1);
    for (size_t i = 0; i < gather.size(); ++i) {
      size_t s = (gather[i].key * 0x9E3779B97F4A7C15ull >> 32) & (gatherSlots.size() - 1);
      while (gatherSlots[s] >= 0) s = (s + 1) & (gatherSlots.size() - 1);
      gatherSlots[s] = static_cast<int32_t>(i);
    }
  }
  size_t s = (key * 0x9E3779B97F4A7C15ull >> 32) & (gatherSlots.size() - 1);
  for (; gatherSlots[s] >= 0; s = (s + 1) & (gatherSlots.size() - 1))
    if (gather[static_cast<size_t>(gatherSlots[s])].key == key) return gather[static_cast<size_t>(gatherSlots[s])];
  gatherSlots[s] = static_cast<int32_t>(gather.size());
  ContactGather& g = gather.emplace_back();
  g.key = key;
  g.a = a;
  g.b = b;
  g.forA = Collision{};
  g.forB = Collision{};
  return g;
}

void PhysicsWorld::Impl::findContacts() {
  gather.clear();
  std::fill(gatherSlots.begin(), gatherSlots.end(), -1);
  const int n = dispatcher.getNumManifolds();
  for (int m = 0; m < n; ++m) {
    btPersistentManifold* man = dispatcher.getManifoldByIndexInternal(m);
    const btCollisionObject* o0 = man->getBody0();
    const btCollisionObject* o1 = man->getBody1();
    for (int k = 0; k < man->getNumContacts(); ++k) {
      const btManifoldPoint& pt = man->getContactPoint(k);
      if (pt.getDistance() > 0.01f) continue;
      Collider* a = colliderOf(o0, pt.m_index0);
      Collider* b = colliderOf(o1, pt.m_index1);
      if (!a || !b || a->isTrigger || b->isTrigger) continue;
      ContactGather* g = &gatherFor(pairKey(*a, *b), a, b);
      const Vec3 onA = nmv(pt.getPositionWorldOnA()), onB = nmv(pt.getPositionWorldOnB());
      const Vec3 nB = nmv(pt.m_normalWorldOnB);  // from B toward A
      if (g->a == a) {
        addPoint(g->forA, onB, nB, pt.getDistance(), a, b);
        addPoint(g->forB, onA, -nB, pt.getDistance(), b, a);
      } else {
        addPoint(g->forA, onA, -nB, pt.getDistance(), g->a, g->b);
        addPoint(g->forB, onB, nB, pt.getDistance(), g->b, g->a);
      }
    }
  }
  gatherOrder.resize(gather.size());
  for (size_t k = 0; k < gather.size(); ++k) gatherOrder[k] = static_cast<uint32_t>(k);
  std::sort(gatherOrder.begin(), gatherOrder.end(), [this](uint32_t x, uint32_t y) { return gather[x].key < gather[y].key; });
  contactsNext.clear();
  for (uint32_t k : gatherOrder) contactsNext.push_back({gather[k].key, gather[k].a, gather[k].b});
  // A pair that parted a moment ago and touches again continues its collision: a body sliding
  // along a wall bounces off it and back many times a second, and each is not a new impact.
  // (Keys keep their colliders' serials, so this also holds across a disable and enable.)
  constexpr int kRejoinSteps = 15;
  for (auto& p : parted) --p.second;
  std::erase_if(parted, [](const std::pair<uint64_t, int>& p) { return p.second <= 0; });
  for (const OverlapPair& old : contacts)
    if (!std::binary_search(contactsNext.begin(), contactsNext.end(), old, byKey)) parted.emplace_back(old.key, kRejoinSteps);
  size_t i = 0;
  for (size_t k = 0; k < contactsNext.size(); ++k) {
    const OverlapPair& now = contactsNext[k];
    while (i < contacts.size() && contacts[i].key < now.key) ++i;
    if (i < contacts.size() && contacts[i].key == now.key) continue;
    const auto rejoin = std::find_if(parted.begin(), parted.end(), [&now](const std::pair<uint64_t, int>& p) { return p.first == now.key; });
    if (rejoin != parted.end()) {
      parted.erase(rejoin);
      continue;
    }
    ContactGather* g = &gather[gatherOrder[k]];
    // Where the two met: the mean of the contact points.
    Vec3 p(0);
    for (size_t k = 0; k < g->forA.contactCount; ++k) p += g->forA.points[k].point;
    p /= static_cast<float>(std::max<size_t>(1, g->forA.contactCount));
    const Vec3 rel = preStepVelocity(*g->b, p) - preStepVelocity(*g->a, p);
    g->forA.collider = g->b;
    g->forA.rigidbody = g->b->proxy().body;
    g->forA.relativeVelocity = rel;
    g->forA.relativeSpeed = glm::length(rel);
    g->forB.collider = g->a;
    g->forB.rigidbody = g->a->proxy().body;
    g->forB.relativeVelocity = -rel;
    g->forB.relativeSpeed = g->forA.relativeSpeed;
    events.push_back({PendingEvent::CollisionEnter, g->a, g->b, collisionRecords.size()});
    collisionRecords.push_back(g->forA);
    collisionRecords.push_back(g->forB);
  }
  contacts.swap(contactsNext);
}

void PhysicsWorld::Impl::dispatch() {
  for (size_t i = 0; i < events.size(); ++i) {
    const PendingEvent e = events[i];
    Collider* a = e.a.get();
    Collider* b = e.b.get();
    if (!a || !b) continue;
    switch (e.kind) {
      case PendingEvent::TriggerEnter:
        if (a->isActiveAndEnabled()) deliver(*a, [b](Component& c) { c.onTriggerEnter(*b); });
        if (b->isActiveAndEnabled()) deliver(*b, [a](Component& c) { c.onTriggerEnter(*a); });
        break;
      case PendingEvent::TriggerExit:
        if (a->isActiveAndEnabled()) deliver(*a, [b](Component& c) { c.onTriggerExit(*b); });
        if (b->isActiveAndEnabled()) deliver(*b, [a](Component& c) { c.onTriggerExit(*a); });
        break;
      case PendingEvent::CollisionEnter: {
        const Collision& forA = collisionRecords[e.collision];
        const Collision& forB = collisionRecords[e.collision + 1];
        if (a->isActiveAndEnabled()) deliver(*a, [&forA](Component& c) { c.onCollisionEnter(forA); });
        if (b->isActiveAndEnabled()) deliver(*b, [&forB](Component& c) { c.onCollisionEnter(forB); });
        break;
      }
    }
  }
  events.clear();
  collisionRecords.clear();
}

}  // namespace nm
