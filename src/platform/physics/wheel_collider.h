#pragma once
#include <cstdint>
// A wheel on a body: a suspension ray from the wheel's object along the body's down axis, a
// spring, and tyre friction from slip curves. The wheel pushes its body with forces that the next
// physics step applies.
//
// Place the component on a child object of the body (usually at the wheel hub). The wheel centre
// is at `center` when the suspension is fully compressed and suspensionDistance lower when it is
// fully extended. Positive steerAngle turns the wheel's heading toward the body's +x (right).
// Positive motorTorque drives the car forward (+z of the wheel's object); brakeTorque (>= 0)
// slows the wheel's spin in either direction.
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/physics/wheel_friction.h"

namespace nm {

class Collider;
class Rigidbody;
class PhysicsWorld;

struct WheelHit {
  Vec3 point{0};           // world, on the ground
  Vec3 normal{0};          // ground normal
  Vec3 forwardDir{0};      // the wheel's heading along the ground
  Vec3 sidewaysDir{0};     // to the wheel's right along the ground
  float force = 0;         // suspension force, N
  float forwardSlip = 0;   // m/s, positive when the wheel spins faster than the ground passes
  float sidewaysSlip = 0;  // m/s, positive when the ground slides toward the wheel's left
  Collider* collider = nullptr;
};

class WheelCollider : public Component {
 public:
  // ---- settings
  Vec3 center{0};
  float radius = 0.35f;
  float mass = 20.0f;  // of the wheel: its spin inertia is mass * radius^2 / 2
  float suspensionDistance = 0.3f;
  float wheelDampingRate = 0.25f;  // N m s of drag on the spin
  JointSpring suspensionSpring;
  WheelFrictionCurve forwardFriction{1.0f, 1.0f, 2.0f, 0.5f, 1.0f};
  WheelFrictionCurve sidewaysFriction{1.0f, 1.0f, 2.0f, 0.75f, 1.0f};
  float steerAngle = 0;   // degrees
  float motorTorque = 0;  // N m
  float brakeTorque = 0;  // N m

  // ---- read-only, as of the last physics step
  // Signed revolutions per minute: positive when rolling forward.
  float rpm() const { return rpm_; }
  bool isGrounded() const { return grounded_; }
  // False with `hit` untouched when the wheel is in the air.
  bool GetGroundHit(WheelHit& hit) const;
  // The wheel's centre and rotation (steer and spin) for drawing it.
  void GetWorldPose(Vec3& position, Quat& rotation) const;
  // The body's mass over its wheels.
  float sprungMass() const { return sprungMass_; }
  // Suspension compression, 0 (fully extended) to suspensionDistance.
  float compression() const { return compression_; }
  Rigidbody* attachedRigidbody() const { return body_; }

  void onEnable() override;
  void onDisable() override;

 private:
  friend class WheelSolver;
  friend class PhysicsWorld;
  Rigidbody* body_ = nullptr;
  float omega_ = 0;  // spin, rad/s
  float spinAngle_ = 0;  // degrees
  float rpm_ = 0;
  bool grounded_ = false;
  float compression_ = 0;
  float sprungMass_ = 0;
  WheelHit hit_;
  // Last step's tyre and brake impulses, the solver's first guess for this step.
  float warmF_ = 0, warmS_ = 0, warmB_ = 0;
  // The steer turn about up for the steer angle whose bits are steerBits_ (most steps keep it).
  uint32_t steerBits_ = 0;
  Quat steerTurn_{1, 0, 0, 0};
  bool warned_ = false;
};

}  // namespace nm
