/*
 * Switches cars on and off from trigger events between tagged volumes. Volumes meeting each other
 * keep the overlap state in visibleTriggerScript, and the camera's handler reads that state when
 * it decides whether to wake a car. trafficVolumeScript takes its car reference in awake(), before
 * start() detaches the volume, and its later steps rely on that copy.
 */
#include "traffic/visibility.h"

#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace nm {

namespace {
constexpr const char* kVisibleTag = "visibleTrigger";

void setKinematic(Rigidbody* body, bool on) {
  if (body) body->isKinematic = on;
}
}  // namespace

Rigidbody* visibleTriggerScript::carBody() {
  GameObject* c = car.get();
  if (!c) return nullptr;
  // Keyed by the car's id, so pointing `car` at another object triggers a new lookup instead of
  // returning the old body.
  if (!body_ || bodyOf_ != c->id()) {
    body_ = c->getComponent<Rigidbody>();
    bodyOf_ = c->id();
  }
  return body_;
}

void visibleTriggerScript::start() { setKinematic(carBody(), true); }

void visibleTriggerScript::onTriggerEnter(Collider& other) {
  if (!other.gameObject().compareTag(kVisibleTag)) return;
  isCollide = true;
  ++i;
}

void visibleTriggerScript::onTriggerExit(Collider& other) {
  if (!other.gameObject().compareTag(kVisibleTag)) return;
  isCollide = false;
  --i;
}

void cameraTriggerScript::onTriggerEnter(Collider& other) {
  if (!other.gameObject().compareTag(kVisibleTag)) return;
  auto* v = other.gameObject().getComponent<visibleTriggerScript>();
  // Both tests matter because isCollide holds just the last event: after meeting two volumes and
  // leaving one it is false, but i is still 1 and the car stays asleep.
  if (!v || v->isCollide || v->i != 0) return;
  GameObject* car = v->car.get();
  if (!car) return;
  car->setActive(true);
  setKinematic(v->carBody(), false);
}

void cameraTriggerScript::onTriggerExit(Collider& other) {
  if (!other.gameObject().compareTag(kVisibleTag)) return;
  auto* v = other.gameObject().getComponent<visibleTriggerScript>();
  if (!v) return;
  GameObject* car = v->car.get();
  if (!car) return;
  // Unlike waking, this asks nothing about overlaps.
  car->setActive(false);
  setKinematic(v->carBody(), true);
}

void trafficVolumeScript::awake() {
  if (auto* v = gameObject().getComponent<visibleTriggerScript>()) car_ = v->car;
}

// Not at the creation step: the engine is still bringing the car's children to life then.
void trafficVolumeScript::start() {
  GameObject& self = gameObject();
  if (self.parent()) self.setParent(nullptr, true);
}

void trafficVolumeScript::fixedUpdate() {
  if (!followCar) return;
  if (GameObject* c = car_.get()) gameObject().setPosition(c->position());
}

// The volume outlives nothing: once its car has gone (a scene unload, a designer's destroy), so
// does the volume.
void trafficVolumeScript::update() {
  // A reference that was never set has the empty id, so a volume without a car is kept; a set id
  // that no longer resolves means the car is gone.
  if (car_.id() != SlotId{} && !car_.get()) engine().destroy(&gameObject());
}

}  // namespace nm
