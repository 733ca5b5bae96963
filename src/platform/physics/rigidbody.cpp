/*
 * Drives one Bullet body on behalf of a component: the constructor builds the body around an empty
 * compound shape, and enabling or disabling adds it to or removes it from the engine's
 * PhysicsWorld. Velocity and force calls act on the Bullet body at once, doing nothing while
 * isKinematic is set and waking the body otherwise. A centre of mass change is only recorded in
 * the proxy and flagged to the world as pending.
 */
#include "platform/physics/rigidbody.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/physics/shapes.h"
#include "platform/physics/world_impl.h"

namespace nm {

// Ten thousand tonnes covers anything that drives; beyond it the solver loses every contact.
std::string checkMass(const float& kg) {
  // Written as a negated range so that NaN, which fails every comparison, is rejected too.
  if (!(kg > 0 && kg <= 1e7f))
    return "expected a mass of more than 0 and at most 10000000 kg, got " +
           (std::isfinite(kg) ? std::to_string(kg) : std::string("not a number"));
  return {};
}

// The compound must exist before the body, which keeps a raw pointer to it. The user pointer leads
// from a Bullet body back to the proxy, and from there to this component.
Rigidbody::Rigidbody() : proxy_(std::make_unique<BodyProxy>()) {
  proxy_->owner = this;
  proxy_->compound = std::make_unique<btCompoundShape>(false, 0);
  btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, proxy_->compound.get(), btVector3(0.1f, 0.1f, 0.1f));
  proxy_->body = std::make_unique<btRigidBody>(info);
  proxy_->body->setUserIndex(kBody);
  proxy_->body->setUserPointer(proxy_.get());
}

Rigidbody::~Rigidbody() {
  // The body must leave the world before proxy_ frees it, or the world would be left with a
  // dangling pointer.
  if (proxy_->world) proxy_->world->remove(*this);
}

void Rigidbody::onEnable() {
  if (Engine* e = gameObject().engine()) PhysicsWorld::of(*e).add(*this);
}
void Rigidbody::onDisable() {
  if (proxy_->world) proxy_->world->remove(*this);
}

Vec3 Rigidbody::centerOfMass() const { return proxy_->comSet ? proxy_->userCom : proxy_->com; }
void Rigidbody::setCenterOfMass(Vec3 local) {
  proxy_->comSet = true;
  proxy_->userCom = local;
  proxy_->shapeDirty = true;
  if (proxy_->world) proxy_->world->impl().bodiesPending = true;
}
void Rigidbody::resetCenterOfMass() {
  proxy_->comSet = false;
  proxy_->shapeDirty = true;
  if (proxy_->world) proxy_->world->impl().bodiesPending = true;
}
Vec3 Rigidbody::worldCenterOfMass() const {
  // Bullet places a body's origin at its centre of mass, so in the world its own position is the
  // answer; otherwise the object's transform gives it.
  if (proxy_->inWorld) return nmv(proxy_->body->getCenterOfMassPosition());
  return gameObject().transformPoint(centerOfMass());
}

Vec3 Rigidbody::velocity() const { return nmv(proxy_->body->getLinearVelocity()); }
void Rigidbody::setVelocity(Vec3 v) {
  if (isKinematic) return;
  proxy_->body->setLinearVelocity(bt(v));
  proxy_->body->activate(true);
}
Vec3 Rigidbody::angularVelocity() const { return nmv(proxy_->body->getAngularVelocity()); }
void Rigidbody::setAngularVelocity(Vec3 w) {
  if (isKinematic) return;
  proxy_->body->setAngularVelocity(bt(w));
  proxy_->body->activate(true);
}
Vec3 Rigidbody::getPointVelocity(Vec3 p) const {
  const btRigidBody& b = *proxy_->body;
  // Bullet wants a world-axis offset from the centre of mass. Spinning at 2 rad/s about y, a point
  // 3 m along x adds 6 m/s toward -z.
  return nmv(b.getVelocityInLocalPoint(bt(p) - b.getCenterOfMassPosition()));
}

void Rigidbody::addForce(Vec3 f, ForceMode mode) {
  if (isKinematic) return;
  btRigidBody& b = *proxy_->body;
  b.activate(true);
  // A mass of zero or less counts as 1, which keeps the Impulse division finite.
  const float m = mass > 0 ? mass : 1.0f;
  switch (mode) {
    case ForceMode::Force: b.applyCentralForce(bt(f)); break;
    case ForceMode::Acceleration: b.applyCentralForce(bt(f * m)); break;
    // The linear factor masks locked axes. An impulse of 500 N s on 1000 kg adds 0.5 m/s.
    case ForceMode::Impulse: b.setLinearVelocity(b.getLinearVelocity() + bt(f / m) * b.getLinearFactor()); break;
    case ForceMode::VelocityChange: b.setLinearVelocity(b.getLinearVelocity() + bt(f) * b.getLinearFactor()); break;
  }
}

void Rigidbody::addForceAtPosition(Vec3 f, Vec3 p, ForceMode mode) {
  if (isKinematic) return;
  btRigidBody& b = *proxy_->body;
  b.activate(true);
  const btVector3 rel = bt(p) - b.getCenterOfMassPosition();
  const float m = mass > 0 ? mass : 1.0f;
  switch (mode) {
    case ForceMode::Force: b.applyForce(bt(f), rel); break;
    case ForceMode::Acceleration: b.applyForce(bt(f * m), rel); break;
    case ForceMode::Impulse: b.applyImpulse(bt(f), rel); break;
    case ForceMode::VelocityChange: b.applyImpulse(bt(f * m), rel); break;
  }
}

void Rigidbody::addTorque(Vec3 t, ForceMode mode) {
  if (isKinematic) return;
  btRigidBody& b = *proxy_->body;
  b.activate(true);
  switch (mode) {
    case ForceMode::Force: b.applyTorque(bt(t)); break;
    // Bypasses the inertia tensor by changing the spin directly: 5 rad/s^2 over 0.02 s adds 0.1
    // rad/s.
    case ForceMode::Acceleration:
      // Over one fixed step, whatever the inertia.
      b.setAngularVelocity(b.getAngularVelocity() + bt(t) * btScalar(0.02) * b.getAngularFactor());
      break;
    case ForceMode::Impulse: b.applyTorqueImpulse(bt(t)); break;
    case ForceMode::VelocityChange:
      b.setAngularVelocity(b.getAngularVelocity() + bt(t) * b.getAngularFactor());
      break;
  }
}

void Rigidbody::addRelativeForce(Vec3 f, ForceMode mode) { addForce(gameObject().transformDirection(f), mode); }

bool Rigidbody::isSleeping() const {
  const int s = proxy_->body->getActivationState();
  // A body that merely wants to deactivate still counts as awake.
  return s == ISLAND_SLEEPING;
}
void Rigidbody::sleep() {
  if (isKinematic) return;
  proxy_->body->setLinearVelocity(btVector3(0, 0, 0));
  proxy_->body->setAngularVelocity(btVector3(0, 0, 0));
  proxy_->body->setActivationState(ISLAND_SLEEPING);
}
// Passing true wakes even a kinematic body, which Bullet would otherwise skip.
void Rigidbody::wakeUp() { proxy_->body->activate(true); }

}  // namespace nm
