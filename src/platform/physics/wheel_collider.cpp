/*
 * Enters the wheel into the physics world while it is enabled, and derives the contact and drawing
 * pose from state the wheel solver stores.
 */
#include "platform/physics/wheel_collider.h"

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace nm {

void WheelCollider::onEnable() {
  if (Engine* e = gameObject().engine()) PhysicsWorld::of(*e).add(*this);
}

void WheelCollider::onDisable() {
  if (Engine* e = gameObject().engine())
    if (auto* w = e->system<PhysicsWorld>()) w->remove(*this);
  // Keeps GetGroundHit from returning an old contact while disabled.
  grounded_ = false;
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
  if (!grounded_) return false;
  hit = hit_;
  return true;
}

void WheelCollider::GetWorldPose(Vec3& position, Quat& rotation) const {
  const GameObject& o = gameObject();
  const Vec3 up = body_ ? body_->gameObject().up() : o.up();
  // With a suspensionDistance of 0.3 and compression of 0.1, the hub hangs 0.2 below center.
  position = o.transformPoint(center) - up * (suspensionDistance - compression_);
  if (!grounded_) position = o.transformPoint(center) - up * suspensionDistance;
  const Quat steer = glm::angleAxis(steerAngle * kDegToRad, Vec3(0, 1, 0));
  const Quat spin = glm::angleAxis(spinAngle_ * kDegToRad, Vec3(1, 0, 0));
  // Applied right to left: spin about the axle first, then steering, so steering turns the axle
  // too.
  rotation = o.rotation() * steer * spin;
}

}  // namespace nm
