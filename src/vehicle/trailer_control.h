#pragma once
// The physics of a towed trailer: a body on wheel colliders with no motor, a mass of its own plus
// its cargo's, a support leg, tyre grip that depends on speed and sideways sliding, and brakes.
// Coupled (isConnected), it brakes hard when the player's "Vertical" input points against the way
// it rolls and raises its leg; free, it keeps the last input, lowers its leg and drags with the
// light brake.
//
// Grip values are kept in the trailer's own units (300 is a tyre's normal grip); the wheels get
// them times frictionUnit as friction coefficients.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/physics/wheel_friction.h"

namespace nm {

class WheelCollider;
class Rigidbody;

class TrailerControl : public Component {
 public:
  bool isConnected = false;
  Ref<GameObject> support;  // the leg, a child moved along its local y
  float supportUpY = 0;     // local y of the raised leg
  float supportLength = 0;  // the lowered leg stops at supportUpY - supportLength
  std::vector<Ref<WheelCollider>> wColAll;  // every wheel; the first one measures the speed
  float carSpeedKPH = 0;    // signed, from the first wheel's spin
  float maxBrake = 5000;    // N m against the direction of travel
  float minBrake = 50;      // N m otherwise
  float inputTorque = 0;    // last "Vertical" input read while coupled
  Ref<GameObject> COM;      // centre-of-mass marker, a direct child
  float frictionForwardExtremumValue = 300;
  float frictionForwardMinValue = 100;
  float frictionSidewaysExtremumValue = 300;
  float frictionSidewaysMinValue = 100;
  float trailerMass = 8000;  // kg, empty
  float cargoMass = 0;       // kg
  float frictionUnit = 1.0f / 300.0f;  // friction coefficient per grip unit
  // Drawn wheels, placed on the poses of the matching entries of wColAll every frame (optional).
  std::vector<Ref<GameObject>> wheelVisuals;

  void start() override;
  void fixedUpdate() override;
  void lateUpdate() override;

  void SetupWheelFrictionCurve();
  // Measures the speed (first wheel) and the body's local velocity, then sets the grip.
  void CalculateStiffness();
  // The grip for a signed speed (km/h) and a velocity in the trailer's local axes (m/s), given
  // to every wheel.
  void CalculateStiffness(float speedKPH, Vec3 localVelocity);
  void setSupport();

  const WheelFrictionCurve& forwardCurve() const { return wfcF; }
  const WheelFrictionCurve& sidewaysCurve() const { return wfcS; }
  // The brake torque for an input and a signed speed.
  static float brakeFor(float input, float speedKPH, float maxBrake, float minBrake);

 private:
  WheelCollider* wheel(size_t i) const;
  WheelFrictionCurve wfcF, wfcS;
  Vec3 supportStartPos{0};
  Rigidbody* body_ = nullptr;
};

}  // namespace nm
