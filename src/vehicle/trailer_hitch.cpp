/*
 * Coupling is a small state machine shared by the trigger callbacks and the physics step.
 * onTriggerEnter notes a candidate in underPin_; fixedUpdate catches it once it is close enough
 * and calls couple, which moves the trailer and starts pendingSteps_; the step that counts this to
 * zero makes the joint. uncouple clears isConnected and leaves the joint to fixedUpdate, so
 * coupled() turns false before held() does, and a new head is refused until both are false.
 */
#include "vehicle/trailer_hitch.h"

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/joints.h"
#include "platform/physics/rigidbody.h"
#include "vehicle/trailer_control.h"

namespace nm {

void trailerHitch::start() {
  trailer_ = gameObject().getComponent<TrailerControl>();
  // A trailer saved as coupled keeps its joint as it was saved.
  if (BallJoint* j = joint.get(); j && !(trailer_ && trailer_->isConnected)) j->setEnabled(false);
}

bool trailerHitch::coupled() const { return trailer_ && trailer_->isConnected; }

bool trailerHitch::held() const {
  const BallJoint* j = joint.get();
  return j && j->enabled();
}

void trailerHitch::update() {
  if (coupled() && input().getKeyDown(uncoupleKey)) uncouple();
}

namespace {
// The body that tows: the first moving body at or above the fifth wheel (the fifth wheel may ride
// on a kinematic body of its own, so that its trigger stays out of the truck's other rules).
Rigidbody* towingBody(GameObject& fifthWheel) {
  // The walk starts at the fifth wheel itself and passes over kinematic bodies, which a joint
  // could not drag along.
  for (GameObject* o = &fifthWheel; o; o = o->parent())
    if (Rigidbody* rb = o->getComponent<Rigidbody>(); rb && !rb->isKinematic) return rb;
  return nullptr;
}
}  // namespace

void trailerHitch::onTriggerEnter(Collider& other) {
  if (other.gameObject().name() != "head" || coupled() || held() || pendingSteps_ > 0) return;
  Rigidbody* head = towingBody(other.gameObject());
  Rigidbody* self = gameObject().getComponent<Rigidbody>();
  if (!head || !self || head == self) return;
  // The speed is relative and checked only on entry: 5 m/s is 18 km/h and passes the default limit
  // of 20, 6 m/s is 21.6 and does not.
  if (glm::length(head->velocity() - self->velocity()) * 3.6f > maxCoupleKPH) return;  // rammed, not backed on
  underPin_ = &other.gameObject();
}

void trailerHitch::onTriggerExit(Collider& other) {
  if (&other.gameObject() == underPin_.get()) underPin_ = nullptr;
}

void trailerHitch::couple(GameObject& fifthWheel, Rigidbody& head) {
  GameObject* pin = kingpin.get();
  if (!pin || !joint || !trailer_) return;
  // The kingpin straight over the fifth wheel's centre; the height stays.
  Vec3 shift = fifthWheel.position() - pin->position();
  shift.y = 0;
  gameObject().setPosition(gameObject().position() + shift);
  pendingHead_ = &head;
  // When called from fixedUpdate, the same step already counts this down to 1; the next one
  // reaches 0 and makes the joint.
  pendingSteps_ = 2;
}

void trailerHitch::fixedUpdate() {
  if (GameObject* fifth = underPin_.get(); fifth && pendingSteps_ == 0 && !held()) {
    const GameObject* pin = kingpin.get();
    // Without a kingpin the distance is made huge, so nothing is caught.
    Vec3 d = pin ? fifth->position() - pin->position() : Vec3(1e9f);
    d.y = 0;
    if (Rigidbody* head = towingBody(*fifth); head && glm::length(d) <= catchRadius) {
      underPin_ = nullptr;
      couple(*fifth, *head);
    }
  }
  if (releasing_) {
    const GameObject* leg = trailer_ ? trailer_->support.get() : nullptr;
    // The slack is half of the leg's 0.01 step: with supportUpY 1 and supportLength 0.5 the joint
    // lets go at 0.505 or lower. With no leg there is nothing to wait for.
    const bool legDown = !leg || leg->localPosition().y <= trailer_->supportUpY - trailer_->supportLength + 0.005f;
    if (legDown) {
      releasing_ = false;
      if (BallJoint* j = joint.get()) {
        j->setEnabled(false);
        j->connectedBody = nullptr;
      }
    }
    return;
  }
  if (pendingSteps_ == 0 || --pendingSteps_ > 0) return;
  Rigidbody* head = pendingHead_.get();
  BallJoint* j = joint.get();
  if (!head || !j || !trailer_) return;
  // The anchor is in the trailer's local space and is set before the joint is switched on.
  if (GameObject* pin = kingpin.get()) j->anchor = gameObject().inverseTransformPoint(pin->position());
  j->connectedBody = head;
  j->setEnabled(true);
  trailer_->isConnected = true;
}

void trailerHitch::uncouple() {
  if (trailer_) trailer_->isConnected = false;
  underPin_ = nullptr;
  pendingSteps_ = 0;
  // Only an enabled joint needs releasing; a coupling still counting down is simply cancelled.
  releasing_ = held();
}

}  // namespace nm
