#pragma once
// What a collision-enter callback receives. Valid only during the callback.
#include <array>
#include <cstddef>
#include <span>

#include "platform/core/math.h"

namespace nm {

class Collider;
class Rigidbody;
class GameObject;

struct ContactPoint {
  Vec3 point{0};   // world coordinates, on the surface of the other collider
  Vec3 normal{0};  // world, unit length, pointing from the other collider toward this one
  float separation = 0;  // metres; negative while the two overlap
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

struct Collision {
  static constexpr size_t kMaxContacts = 8;

  Collider* collider = nullptr;    // the other collider
  Rigidbody* rigidbody = nullptr;  // the other collider's body, or nullptr for a static collider
  // The velocity of the other collider's contact point relative to this one's (m/s), taken just
  // before the step in which the two met, so the solver has not yet cancelled it.
  Vec3 relativeVelocity{0};
  float relativeSpeed = 0;  // |relativeVelocity|
  std::array<ContactPoint, kMaxContacts> points{};
  size_t contactCount = 0;

  GameObject& gameObject() const;  // the other collider's object
  std::span<const ContactPoint> contacts() const { return {points.data(), contactCount}; }
};

}  // namespace nm
