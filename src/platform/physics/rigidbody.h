#pragma once
// A rigid body: the colliders on its object and below it (down to the next body) move with it.
//
// Units: kg, metres, m/s; angular velocity in radians per second about world axes. Velocities
// are those of the centre of mass. Settings may change at any time; they take effect on the next
// physics step (pose, velocity and forces at once).
//
// Kinematic: the body follows its object's pose, which game code sets; it pushes dynamic bodies
// and is not pushed. Switched back to dynamic it starts from its current pose, at rest.
// A dynamic body writes its pose to its object after each step; setting the object's pose
// meanwhile moves (teleports) the body and keeps its velocity.
#include <memory>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace nm {

struct BodyProxy;
class PhysicsWorld;

enum class ForceMode {
  Force,           // N, over the next step
  Acceleration,    // m/s^2, over the next step, mass ignored
  Impulse,         // N s, at once
  VelocityChange,  // m/s, at once, mass ignored
};

class Rigidbody : public Component {
 public:
  Rigidbody();
  ~Rigidbody() override;

  // ---- settings
  float mass = 1.0f;
  float drag = 0.0f;          // 1/s: linear velocity loses drag * dt of itself per step
  float angularDrag = 0.05f;  // 1/s, likewise for spin
  bool useGravity = true;
  bool isKinematic = false;
  // Freezing in world axes. freezeRotation freezes all three rotation axes.
  bool freezeRotation = false;
  bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;
  bool freezePositionX = false, freezePositionY = false, freezePositionZ = false;

  // Centre of mass in the object's local coordinates. Until set, it is the volume-weighted
  // centre of the colliders.
  Vec3 centerOfMass() const;
  void setCenterOfMass(Vec3 local);
  void resetCenterOfMass();
  Vec3 worldCenterOfMass() const;

  // ---- state
  Vec3 velocity() const;
  void setVelocity(Vec3 v);
  Vec3 angularVelocity() const;
  void setAngularVelocity(Vec3 w);
  // Velocity of a world point moving with the body.
  Vec3 getPointVelocity(Vec3 worldPoint) const;

  void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
  void addForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode = ForceMode::Force);
  void addTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
  void addRelativeForce(Vec3 localForce, ForceMode mode = ForceMode::Force);

  // A body at rest for a while sleeps (no steps, no pose writes) until something touches it or
  // game code wakes it. Setting a velocity or adding a force wakes it.
  bool isSleeping() const;
  void sleep();
  void wakeUp();

  void onEnable() override;
  void onDisable() override;

  BodyProxy& proxy() const { return *proxy_; }

 private:
  std::unique_ptr<BodyProxy> proxy_;
};

}  // namespace nm
