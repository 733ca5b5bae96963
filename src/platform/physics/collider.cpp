/*
 * Ties a collider's stay in the physics world to its enabled state: enabling adds it, disabling or
 * destroying it takes it out. The world pointer in its proxy tells whether there is anything to
 * leave.
 */
#include "platform/physics/collider.h"

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/physics/world_impl.h"

namespace nm {

Collider::Collider() : proxy_(std::make_unique<ColliderProxy>()) { proxy_->owner = this; }

Collider::~Collider() {
  if (proxy_->world) proxy_->world->remove(*this);
}

Rigidbody* Collider::attachedRigidbody() const { return proxy_->body; }
const std::string& Collider::tag() const { return gameObject().tag(); }

void Collider::onEnable() {
  // Without an engine there is no world to join.
  if (Engine* e = gameObject().engine()) PhysicsWorld::of(*e).add(*this);
}
void Collider::onDisable() {
  if (proxy_->world) proxy_->world->remove(*this);
}

GameObject& Collision::gameObject() const { return collider->gameObject(); }

}  // namespace nm
