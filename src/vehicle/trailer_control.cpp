#include "vehicle/trailer_control.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"

namespace nm {

namespace {
// The grip at rest, and the slow-speed grip is this over the speed in km/h.
constexpr float kStandingGrip = 2500;

WheelFrictionCurve scaled(const WheelFrictionCurve& c, float unit) {
  WheelFrictionCurve s = c;
  s.extremumValue *= unit;
  s.asymptoteValue *= unit;
  return s;
}

// Grip less the sideways speed squared, within [0, full] and [0, full / 2].
void reduced(WheelFrictionCurve& c, float full, float s) {
  c.extremumValue = std::clamp(full - s, 0.0f, full);
  c.asymptoteValue = std::clamp(full / 2 - s / 2, 0.0f, full / 2);
}

void floored(WheelFrictionCurve& c, float minValue) {
  if (c.extremumValue < minValue) c.extremumValue = minValue;
  if (c.asymptoteValue < minValue / 2) c.asymptoteValue = minValue / 2;
}
}  // namespace

WheelCollider* TrailerControl::wheel(size_t i) const { return i < wColAll.size() ? wColAll[i].get() : nullptr; }

float TrailerControl::brakeFor(float input, float speedKPH, float maxBrake, float minBrake) {
  if (input < 0) return speedKPH > 0 ? maxBrake : minBrake;
  if (input > 0) return speedKPH < 0 ? maxBrake : minBrake;
  return minBrake;
}

void TrailerControl::start() {
  body_ = gameObject().getComponent<Rigidbody>();
  if (body_) {
    if (GameObject* c = COM.get()) body_->setCenterOfMass(c->localPosition());
    body_->mass = cargoMass + trailerMass;
  }
  engine().setSleepTimeout(0);
  SetupWheelFrictionCurve();
  if (GameObject* s = support.get()) supportStartPos = s->localPosition();
}

void TrailerControl::SetupWheelFrictionCurve() {
  // The slips and the stiffness stay as set here; only the two values change later.
  wfcF = WheelFrictionCurve{1, 300, 2, 150, 1};
  wfcS = wfcF;
}

void TrailerControl::fixedUpdate() {
  if (isConnected) inputTorque = input().getAxis("Vertical");
  CalculateStiffness();
  setSupport();
  const float torque = brakeFor(inputTorque, carSpeedKPH, maxBrake, minBrake);
  for (size_t i = 0; i < wColAll.size(); ++i)
    if (WheelCollider* w = wheel(i)) w->brakeTorque = torque;
}

void TrailerControl::CalculateStiffness() {
  const Vec3 v = body_ ? gameObject().inverseTransformDirection(body_->velocity()) : Vec3(0);
  float kph = carSpeedKPH;
  if (WheelCollider* w = wheel(0)) kph = w->rpm() * w->radius * 2 * 3.14f * 60 / 1000;
  CalculateStiffness(kph, v);
}

void TrailerControl::CalculateStiffness(float speedKPH, Vec3 v) {
  carSpeedKPH = speedKPH;
  const float s = v.x * v.x;  // sideways speed squared
  const float speed = std::abs(carSpeedKPH);

  if (speed < 15 && s < 2) {
    // Slow and hardly sliding: the grip grows as the trailer slows, and holds it when it stands.
    wfcS.extremumValue = speed != 0 ? kStandingGrip / speed : kStandingGrip;
    wfcS.asymptoteValue = speed != 0 ? kStandingGrip / 2 / speed : kStandingGrip / 2;
  } else {
    reduced(wfcS, frictionSidewaysExtremumValue, s);
  }
  if (v.z * v.z < 1 && inputTorque == 0) {
    wfcF.extremumValue = kStandingGrip;
    wfcF.asymptoteValue = kStandingGrip / 2;
  } else {
    // Sideways sliding costs forward grip too.
    reduced(wfcF, frictionForwardExtremumValue, s);
  }
  floored(wfcF, frictionForwardMinValue);
  floored(wfcS, frictionSidewaysMinValue);

  const WheelFrictionCurve f = scaled(wfcF, frictionUnit), side = scaled(wfcS, frictionUnit);
  for (size_t i = 0; i < wColAll.size(); ++i)
    if (WheelCollider* w = wheel(i)) {
      w->forwardFriction = f;
      w->sidewaysFriction = side;
    }
}

void TrailerControl::setSupport() {
  GameObject* leg = support.get();
  if (!leg) return;
  const float y = leg->localPosition().y;
  // One step of 0.01 per physics step; the leg may pass its end by less than a step.
  if (isConnected) {
    if (y < supportUpY) supportStartPos.y += 0.01f;
  } else if (y > supportUpY - supportLength) {
    supportStartPos.y -= 0.01f;
  }
  leg->setLocalPosition(supportStartPos);
}

void TrailerControl::lateUpdate() {
  const size_t n = std::min(wheelVisuals.size(), wColAll.size());
  for (size_t i = 0; i < n; ++i) {
    WheelCollider* w = wheel(i);
    GameObject* v = wheelVisuals[i].get();
    if (!w || !v) continue;
    Vec3 p;
    Quat q;
    w->GetWorldPose(p, q);
    v->setPositionAndRotation(p, q);
  }
}

}  // namespace nm
