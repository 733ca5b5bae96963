/*
 * Turns a joint component into a Bullet constraint. Enabling or disabling a joint only adds it to
 * or removes it from the engine's PhysicsWorld; build makes the constraint from the two bodies'
 * current poses, handing back ownership. Anchor and axis go from the object's local space to world
 * space, then into each body's own frame, so both bodies must already have their Bullet objects.
 */
#include "platform/physics/joints.h"

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/physics/world_impl.h"

namespace nm {

Joint::Joint() = default;
Joint::~Joint() {
  // The engine may already be gone here, so it is asked for only when there is one. Removal comes
  // before constraint_ is freed, which happens after this body.
  if (constraint_ && Engine::hasCurrent())
    if (auto* w = Engine::current().system<PhysicsWorld>()) w->remove(*this);
}

void Joint::onEnable() {
  if (Engine* e = gameObject().engine()) PhysicsWorld::of(*e).add(*this);
}
void Joint::onDisable() {
  // Looks the world up without making one, unlike onEnable.
  if (Engine* e = gameObject().engine())
    if (auto* w = e->system<PhysicsWorld>()) w->remove(*this);
}

namespace {
// A world point and direction in a body's own (centre-of-mass) frame.
btVector3 pointIn(const btRigidBody& b, Vec3 world) { return b.getWorldTransform().inverse() * bt(world); }
// The transpose of a rotation is its inverse; a direction takes no translation.
btVector3 dirIn(const btRigidBody& b, Vec3 world) { return b.getWorldTransform().getBasis().transpose() * bt(world); }
}  // namespace

std::unique_ptr<btTypedConstraint> HingeJoint::build(Rigidbody& self, Rigidbody* other) const {
  btRigidBody& a = *self.proxy().body;
  const Vec3 pivot = gameObject().transformPoint(anchor);
  // A zero axis falls back to local X, because normalizing it would give NaN.
  const Vec3 ax = glm::normalize(gameObject().transformDirection(glm::length(axis) > 0 ? axis : Vec3(1, 0, 0)));
  std::unique_ptr<btHingeConstraint> h;
  if (other) {
    btRigidBody& b = *other->proxy().body;
    btVector3 axA = dirIn(a, ax), axB = dirIn(b, ax);
    btVector3 pA = pointIn(a, pivot), pB = pointIn(b, pivot);
    h = std::make_unique<btHingeConstraint>(a, b, pA, pB, axA, axB, false);
  } else {
    // With no other body, Bullet holds the pivot at its present world position.
    btVector3 axA = dirIn(a, ax);
    btVector3 pA = pointIn(a, pivot);
    h = std::make_unique<btHingeConstraint>(a, pA, axA, false);
  }
  // Bullet takes radians: -45 degrees becomes about -0.785.
  if (useLimits) h->setLimit(minAngle * kDegToRad, maxAngle * kDegToRad);
  return h;
}

std::unique_ptr<btTypedConstraint> BallJoint::build(Rigidbody& self, Rigidbody* other) const {
  btRigidBody& a = *self.proxy().body;
  const Vec3 pivot = gameObject().transformPoint(anchor);
  if (other) {
    btRigidBody& b = *other->proxy().body;
    return std::make_unique<btPoint2PointConstraint>(a, b, pointIn(a, pivot), pointIn(b, pivot));
  }
  return std::make_unique<btPoint2PointConstraint>(a, pointIn(a, pivot));
}

}  // namespace nm
