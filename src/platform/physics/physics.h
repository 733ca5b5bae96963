#pragma once
// Queries against the physics world of the current engine, for game code. Main thread; the
// results reflect the poses of the last physics step plus any pose set since (queries bring
// moved objects into the world first).
#include <cstdint>
#include <string>

#include "platform/core/math.h"

namespace nm {

class Collider;
class Rigidbody;
class GameObject;

enum class QueryTriggers { Ignore, Collide };

struct RaycastHit {
  float distance = 0;  // from the ray's origin, metres
  Vec3 point{0};
  Vec3 normal{0};
  Collider* collider = nullptr;  // valid until the end of the frame
  Rigidbody* rigidbody = nullptr;
  GameObject& gameObject() const;
  const std::string& tag() const;
};

struct Physics {
  static constexpr uint32_t kAllLayers = ~0u;
  // The nearest hit along the ray within maxDistance. `direction` need not be unit length.
  static bool raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit,
                      uint32_t layerMask = kAllLayers, QueryTriggers triggers = QueryTriggers::Ignore);
  static bool raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, uint32_t layerMask = kAllLayers,
                      QueryTriggers triggers = QueryTriggers::Ignore);
  // The nearest hit on the segment from start to end.
  static bool linecast(Vec3 start, Vec3 end, RaycastHit& hit, uint32_t layerMask = kAllLayers,
                       QueryTriggers triggers = QueryTriggers::Ignore);
  static bool linecast(Vec3 start, Vec3 end, uint32_t layerMask = kAllLayers,
                       QueryTriggers triggers = QueryTriggers::Ignore);
  static Vec3 gravity();
  static void setGravity(Vec3 g);
};

}  // namespace nm
