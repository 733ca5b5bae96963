/*
 * Answers ray and line queries and maps Bullet objects back to colliders. The static Physics calls
 * go to the current engine's world, and each linecast or unlimited raycast ends in
 * PhysicsWorld::raycast. That syncs the scene into Bullet, casts for the nearest accepted hit and
 * converts it to a RaycastHit, which is written only when something was hit.
 */
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/physics/physics.h"
#include "platform/physics/ray_query.h"

namespace nm {

// The user index tells what the user pointer holds, so it is tested before each cast. For a body,
// childIndex picks from the collider list; when it is out of range (-1 for unknown), a lone
// collider is still the answer, but with several the result is null.
Collider* PhysicsWorld::Impl::colliderOf(const btCollisionObject* o, int childIndex) {
  if (!o) return nullptr;
  if (o->getUserIndex() == kStandalone) return static_cast<ColliderProxy*>(o->getUserPointer())->owner;
  if (o->getUserIndex() == kBody) {
    auto* bp = static_cast<BodyProxy*>(o->getUserPointer());
    if (childIndex >= 0 && childIndex < static_cast<int>(bp->colliders.size())) return bp->colliders[childIndex];
    if (bp->colliders.size() == 1) return bp->colliders[0];
  }
  return nullptr;
}

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit, uint32_t layerMask,
                           QueryTriggers triggers) {
  const float len = glm::length(direction);
  // Written as negated comparisons so that NaN is refused too, along with zero-length directions
  // and non-positive distances.
  if (!(len > 1e-9f) || !(maxDistance > 0)) return false;
  sync();
  // Bullet needs a finite ray; an "unlimited" one reaches far past any scene.
  const float reach = std::min(maxDistance, 1e5f);
  const Vec3 dir = direction / len;
  const btVector3 from = bt(origin), to = bt(origin + dir * reach);
  NearestRay cb(from, to);
  cb.layerMask = layerMask;
  cb.hitTriggers = triggers == QueryTriggers::Collide;
  castNearest(*impl_, cb);
  if (!cb.collider) return false;
  // The fraction runs along the clipped ray, not maxDistance: 0.25 of a 50 m reach is 12.5 m.
  hit.distance = cb.m_closestHitFraction * reach;
  hit.point = origin + dir * hit.distance;
  hit.normal = glm::normalize(nmv(cb.normal));
  hit.collider = cb.collider;
  hit.rigidbody = cb.collider->attachedRigidbody();
  return true;
}

// Needs a hit that a query filled in; collider is null in a fresh RaycastHit.
GameObject& RaycastHit::gameObject() const { return collider->gameObject(); }
const std::string& RaycastHit::tag() const { return collider->gameObject().tag(); }

bool Physics::raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit, uint32_t layerMask,
                      QueryTriggers triggers) {
  return PhysicsWorld::current().raycast(origin, direction, maxDistance, hit, layerMask, triggers);
}
bool Physics::raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, uint32_t layerMask, QueryTriggers triggers) {
  // The distance is cut to the finite reach in PhysicsWorld::raycast.
  return raycast(origin, direction, 1e30f, hit, layerMask, triggers);
}
bool Physics::linecast(Vec3 start, Vec3 end, RaycastHit& hit, uint32_t layerMask, QueryTriggers triggers) {
  // The unnormalized difference serves as the direction, and its length as the limit. Equal
  // endpoints give length zero, hence no hit.
  return raycast(start, end - start, glm::length(end - start), hit, layerMask, triggers);
}
bool Physics::linecast(Vec3 start, Vec3 end, uint32_t layerMask, QueryTriggers triggers) {
  RaycastHit hit;
  return linecast(start, end, hit, layerMask, triggers);
}
Vec3 Physics::gravity() { return PhysicsWorld::current().gravity(); }
void Physics::setGravity(Vec3 g) { PhysicsWorld::current().setGravity(g); }

}  // namespace nm
