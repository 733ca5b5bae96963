#pragma once
// The ray callback behind Physics::raycast and the wheel colliders: nearest hit, filtered by
// layer mask, trigger choice and (for wheels) the caster's own body.
//
// Boxes and spheres are hit analytically here: Bullet's general convex ray cast misses large
// boxes (a road slab) about one time in five in single precision. Other shapes go to Bullet.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>

#include "platform/physics/world_impl.h"

namespace nm {

struct NearestRay : btCollisionWorld::RayResultCallback {
  uint32_t layerMask = ~0u;
  bool hitTriggers = false;
  const Rigidbody* ignoreBody = nullptr;
  Collider* collider = nullptr;
  btVector3 normal{0, 1, 0};
  btVector3 from{0, 0, 0}, to{0, 0, 0};

  NearestRay(const btVector3& a, const btVector3& b) : from(a), to(b) {
    m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }

  bool passes(const Collider& c) const {
    if (c.isTrigger && !hitTriggers) return false;
    if (ignoreBody && c.proxy().body == ignoreBody) return false;
    return (layerMask >> std::clamp(c.gameObject().layer(), 0, 31)) & 1u;
  }

  static bool analytic(const btCollisionShape* s) {
    return s->getShapeType() == BOX_SHAPE_PROXYTYPE || s->getShapeType() == SPHERE_SHAPE_PROXYTYPE;
  }

  // Ray against a box or sphere in world pose t; answers the fraction along from..to, or -1.
  float cast(const btCollisionShape* s, const btTransform& t, btVector3& n) const {
    const btTransform inv = t.inverse();
    const btVector3 a = inv * from;
    if (s->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
      const float r = static_cast<const btSphereShape*>(s)->getRadius();
      const float C = a.length2() - r * r;
      if (C <= 0) return -1;  // starts inside
      const btVector3 d = inv * to - a;
      const float A = d.length2(), B = 2 * a.dot(d);
      if (A <= 0) return -1;
      const float disc = B * B - 4 * A * C;
      if (disc < 0) return -1;
      const float f = (-B - std::sqrt(disc)) / (2 * A);
      if (f < 0 || f > 1) return -1;
      n = t.getBasis() * (a + d * f).normalized();
      return f;
    }
    const btVector3 h = static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin();
    // A ray that starts inside the box leaves it without entering: every face it crosses is
    // behind it (the entry below would come out negative), so it is refused before the far end
    // is moved into the box's frame and the faces are divided out. The start is kept clear of
    // the faces by far more than could round a face's crossing to zero.
    if (startsInside(a, h)) return -1;
    const btVector3 d = inv * to - a;
    float enter = -1e30f, exit = 1e30f;
    int axis = -1;
    float sign = 1;
    for (int i = 0; i < 3; ++i) {
      if (std::abs(d[i]) < 1e-12f) {
        if (a[i] < -h[i] || a[i] > h[i]) return -1;
        continue;
      }
      float t0 = (-h[i] - a[i]) / d[i], t1 = (h[i] - a[i]) / d[i];
      float sg = -1;
      if (t0 > t1) {
        std::swap(t0, t1);
        sg = 1;
      }
      if (t0 > enter) {
        enter = t0;
        axis = i;
        sign = sg;
      }
      exit = std::min(exit, t1);
    }
    if (axis < 0 || enter > exit || enter < 0 || enter > 1) return -1;
    btVector3 ln(0, 0, 0);
    ln[axis] = sign;
    n = t.getBasis() * ln;
    return enter;
  }

  static bool startsInside(const btVector3& a, const btVector3& h) {
    constexpr float clear = 1e-20f;
    return h[0] - a[0] > clear && a[0] + h[0] > clear && h[1] - a[1] > clear && a[1] + h[1] > clear &&
           h[2] - a[2] > clear && a[2] + h[2] > clear;
  }

  void offer(Collider* c, const btCollisionObject* o, float f, const btVector3& n) {
    if (f < 0 || f >= m_closestHitFraction) return;
    m_closestHitFraction = f;
    m_collisionObject = o;
    collider = c;
    normal = n;
  }

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* self = const_cast<NearestRay*>(this);  // Bullet asks through a const method
    return self->wants(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }

  // Whether Bullet's ray test of `o` is still needed: boxes and spheres are tested here, and
  // what the filter turns away is not tested at all.
  bool wants(const btCollisionObject* o) {
    btVector3 n;
    if (o->getUserIndex() == kStandalone) {
      Collider* c = static_cast<ColliderProxy*>(o->getUserPointer())->owner;
      if (!passes(*c)) return false;
      if (!analytic(o->getCollisionShape())) return true;
      offer(c, o, cast(o->getCollisionShape(), o->getWorldTransform(), n), n);
      return false;
    }
    if (o->getUserIndex() != kBody) return false;
    auto* bp = static_cast<BodyProxy*>(o->getUserPointer());
    if (bp->owner == ignoreBody) return false;
    bool rest = false;
    const btCompoundShape& cs = *bp->compound;
    for (int i = 0; i < cs.getNumChildShapes() && i < static_cast<int>(bp->colliders.size()); ++i) {
      const btCollisionShape* s = cs.getChildShape(i);
      if (!passes(*bp->colliders[i])) continue;
      if (!analytic(s)) {
        rest = true;
        continue;
      }
      offer(bp->colliders[i], o, cast(s, o->getWorldTransform() * cs.getChildTransform(i), n), n);
    }
    return rest;
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    if (r.m_collisionObject->getUserIndex() == kBody && child >= 0) {
      auto* bp = static_cast<BodyProxy*>(r.m_collisionObject->getUserPointer());
      if (child < bp->compound->getNumChildShapes() && analytic(bp->compound->getChildShape(child)))
        return m_closestHitFraction;  // done above
    }
    Collider* c = PhysicsWorld::Impl::colliderOf(r.m_collisionObject, child);
    if (!c || !passes(*c)) return m_closestHitFraction;
    offer(c, r.m_collisionObject, r.m_hitFraction,
          normalInWorldSpace ? r.m_hitNormalLocal
                             : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal);
    return m_closestHitFraction;
  }
};

// Casts a short `ray` that wants no triggers against candidates that solidsInBox gathered for a
// box holding the ray's own: the same objects in the same order as castNearest would test.
inline void castAmong(const std::vector<PhysicsWorld::Impl::Candidate>& candidates, NearestRay& ray) {
  btTransform from = btTransform::getIdentity(), to = btTransform::getIdentity();
  from.setOrigin(ray.from);
  to.setOrigin(ray.to);
  btVector3 lo = ray.from, hi = ray.from;
  lo.setMin(ray.to);
  hi.setMax(ray.to);
  const btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
  for (const PhysicsWorld::Impl::Candidate& c : candidates) {
    if (!PhysicsWorld::Impl::boxesMeet(c.box, box)) continue;
    if (ray.m_closestHitFraction > 0 && ray.wants(c.object))
      btCollisionWorld::rayTestSingle(from, to, c.object, c.object->getCollisionShape(), c.object->getWorldTransform(), ray);
  }
}

// Rays shorter than this (metres) are short.
constexpr float kShortRay = 50;

// Casts `ray` (from its from to its to) for its nearest hit. A short ray (a wheel's, a look
// ahead) asks the broadphase for the objects whose boxes meet the ray's own box, which costs
// less than walking the trees along the ray, and tests each as Bullet's ray test would; a long
// ray goes to Bullet's, and walks the trigger trees along the ray itself. A ray that wants no
// triggers never looks at the trigger trees.
inline void castNearest(PhysicsWorld::Impl& w, NearestRay& ray) {
  btTransform from = btTransform::getIdentity(), to = btTransform::getIdentity();
  from.setOrigin(ray.from);
  to.setOrigin(ray.to);
  auto test = [&](const btCollisionObject* c) {
    auto* o = const_cast<btCollisionObject*>(c);
    if (ray.m_closestHitFraction > 0 && ray.wants(o))
      btCollisionWorld::rayTestSingle(from, to, o, o->getCollisionShape(), o->getWorldTransform(), ray);
  };
  const btVector3 d = ray.to - ray.from;
  if (!(d.length2() < kShortRay * kShortRay)) {
    w.world.rayTest(ray.from, ray.to, ray);
    if (!ray.hitTriggers) return;
    struct Along final : btDbvt::ICollide {
      decltype(test)* f;
      explicit Along(decltype(test)* fn) : f(fn) {}
      void Process(const btDbvtNode* leaf) override { (*f)(static_cast<const btCollisionObject*>(leaf->data)); }
    } along(&test);
    const btVector3 dir = d.normalized();
    btVector3 inv;
    inv[0] = dir[0] == 0 ? BT_LARGE_FLOAT : 1 / dir[0];
    inv[1] = dir[1] == 0 ? BT_LARGE_FLOAT : 1 / dir[1];
    inv[2] = dir[2] == 0 ? BT_LARGE_FLOAT : 1 / dir[2];
    unsigned int signs[3] = {inv[0] < 0, inv[1] < 0, inv[2] < 0};
    const btVector3 none(0, 0, 0);
    const uint32_t trees = w.triggerTreesFor(ray.layerMask);
    w.eachFilledTree(trees, [&](int l) {
      btDbvt& tree = w.triggerTrees[l];
      tree.rayTestInternal(tree.m_root, ray.from, ray.to, inv, signs, dir.dot(d), none, none, w.rayStack, along);
    });
    return;
  }
  btVector3 lo = ray.from, hi = ray.from;
  lo.setMin(ray.to);
  hi.setMax(ray.to);
  // The broadphase's moving set, then its settled one, then the trigger trees of the ray's layers
  // (or every one when a trigger may still be filed under a layer it has left).
  const btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
  for (btDbvt& set : w.broadphase.m_sets)
    w.eachLeafMeeting(set, box, [&test](const btDbvtNode* leaf) { test(PhysicsWorld::Impl::solidOf(leaf)); });
  if (!ray.hitTriggers) return;
  w.eachFilledTree(w.triggerTreesFor(ray.layerMask), [&](int l) {
    w.eachLeafMeeting(w.triggerTrees[l], box, [&test, &box](const btDbvtNode* leaf) {
      if (PhysicsWorld::Impl::ownBoxMeets(leaf, box)) test(PhysicsWorld::Impl::triggerOf(leaf));
    });
  });
}

}  // namespace nm
