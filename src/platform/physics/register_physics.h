#pragma once
namespace nm {
// Registers the physics component types (Rigidbody, BoxCollider, SphereCollider, CapsuleCollider,
// MeshCollider, WheelCollider, HingeJoint, BallJoint) with their content fields.
void registerPhysicsTypes();
}  // namespace nm
