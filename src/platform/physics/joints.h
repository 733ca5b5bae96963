#pragma once
// Joints between the body on this object and connectedBody (or a fixed point in the world when
// connectedBody is empty). The anchor is in this object's local coordinates. A joint takes
// effect on the next physics step once both bodies are in the world, and is rebuilt when either
// changes.
#include <memory>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

class btTypedConstraint;

namespace nm {

class Rigidbody;

class Joint : public Component {
 public:
  Joint();
  ~Joint() override;
  Ref<Rigidbody> connectedBody;
  Vec3 anchor{0};
  float breakForce = 0;  // N; 0 never breaks. A broken joint disables itself.

  void onEnable() override;
  void onDisable() override;

  // For the world: builds the constraint between the two bodies' Bullet objects.
  virtual std::unique_ptr<btTypedConstraint> build(Rigidbody& self, Rigidbody* other) const = 0;

 private:
  friend class PhysicsWorld;
  std::unique_ptr<btTypedConstraint> constraint_;
  Rigidbody* builtSelf_ = nullptr;
  Rigidbody* builtOther_ = nullptr;
  bool builtWorld_ = false;
};

// Turns about `axis` (local) through the anchor, optionally within limits (degrees).
class HingeJoint : public Joint {
 public:
  Vec3 axis{1, 0, 0};
  bool useLimits = false;
  float minAngle = -45.0f;
  float maxAngle = 45.0f;
  std::unique_ptr<btTypedConstraint> build(Rigidbody& self, Rigidbody* other) const override;
};

// Turns freely about the anchor.
class BallJoint : public Joint {
 public:
  std::unique_ptr<btTypedConstraint> build(Rigidbody& self, Rigidbody* other) const override;
};

}  // namespace nm
