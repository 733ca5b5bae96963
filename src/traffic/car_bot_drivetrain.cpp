// The drivetrain half of the physics traffic driver: gears, engine torque and sound, tyre
// friction falling with speed and slide, and the wheel commands.
#include <algorithm>
#include <cmath>

#include "platform/audio/audio_source.h"
#include "platform/physics/rigidbody.h"
#include "traffic/car_bot_script.h"

namespace nm {

namespace {
// Unlike std::clamp, this stays defined when lo is above hi, which a negative friction setting
// could cause below.
float clampTo(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// Skips references that no longer resolve, so callbacks can use the wheel without a null check.
template <class F>
void eachWheel(const std::vector<Ref<WheelCollider>>& wheels, F&& f) {
  for (const auto& r : wheels)
    if (WheelCollider* w = r.get()) f(*w);
}
}  // namespace

// The scene guarantees a gear inside a non-empty list; anything else drives on ratio 1 or the
// nearest gear rather than reading past the list.
float carBotScript::currentRatio() const {
  if (gearRatio.empty()) return 1.0f;
  // Only the index is clamped, not currentGear itself: with five ratios, gear 7 reads entry 4 and
  // gear -1 reads entry 0.
  return gearRatio[static_cast<size_t>(std::clamp(currentGear, 0, static_cast<int>(gearRatio.size()) - 1))];
}

// CalculateStiffness later rewrites only extremumValue and asymptoteValue, so the other curve
// members keep the values set here.
void carBotScript::SetupWheelFrictionCurve() {
  wfcF = WheelFrictionCurve{0, 0, 0, 0, 0};
  wfcS = WheelFrictionCurve{0, 0, 0, 0, 0};
  wfcF = {1, 300, 2, 150, 0.99f};
  wfcS = {1, 300, 2, 150, 1};
}

void carBotScript::ShiftGears() {
  float sum = 0;
  int n = 0;
  eachWheel(wColDrive, [&](WheelCollider& w) {
    sum += w.rpm();
    ++n;
  });
  const float ratio = currentRatio();
  // Engine speed follows the wheels: driven wheels at 300 and 340 rpm with ratio 3 give 960. It is
  // negative when they roll backwards.
  engineRPM = n > 0 ? sum / static_cast<float>(n) * ratio : 0.0f;
  ShiftGearsAtEngineRPM();
}

void carBotScript::ShiftGearsAtEngineRPM() {
  const float t = now();
  // The search runs once even if it finds nothing, so a silent car does not repeat it every step.
  if (!soundLooked_) {
    engineSound_ = gameObject().getComponentInChildren<AudioSource>(true);
    soundLooked_ = true;
  }
  if (engineSound_) {
    float pitch = std::abs(engineRPM) < xxEngineRPM ? 0.3f : std::abs(engineRPM / maxEngineRPM);
    if (pitch > 1) pitch = 1;
    engineSound_->pitch = pitch;
  }

  const int gears = static_cast<int>(gearRatio.size());
  if (engineRPM > maxEngineRPM) {
    // An empty ratio list also ends here, since gear 0 is not below -1.
    if (currentGear >= gears - 1) {
      engineTorque = 0.01f;  // top gear at the limiter: nothing more this step
      return;
    }
    // An upshift blocks downshifts for deltaTimeShift, so the lower engine speed in the new gear
    // cannot send it straight back.
    if (canShiftUp) {
      ++currentGear;
      isNeutral = true;
      canShiftDown = false;
      startTimeShiftDown = t;
      startTimeShiftDelay = t;
    }
  } else if (engineRPM < minEngineRPM && currentGear > 0 && canShiftDown) {
    --currentGear;
    isNeutral = true;
    canShiftUp = false;
    startTimeShiftUp = t;
    startTimeShiftDelay = t;
  }

  // Torque rises linearly between the two speeds: with limits 1000 and 5000 rpm and torques 10 and
  // 50, 3000 rpm gives 30.
  if (engineRPM > xxEngineRPM && std::abs(engineRPM) < maxEngineRPM) {
    engineTorque = isNeutral ? 0.01f
                             : minEngineTorque + (maxEngineTorque - minEngineTorque) * (engineRPM - xxEngineRPM) /
                                                     (maxEngineRPM - xxEngineRPM);
  } else {
    engineTorque = minEngineTorque;
  }
  // In fixedUpdate this speed is still the previous step's, as CalculateStiffness runs after the
  // shifting.
  if (carSpeedKPH < -40) engineTorque = 0;

  if (t > startTimeShiftUp + deltaTimeShift) canShiftUp = true;
  if (t > startTimeShiftDown + deltaTimeShift) canShiftDown = true;
  if (t > startTimeShiftDelay + shiftDelay) isNeutral = false;

  // Comes last to override the choices above, and uses the absolute value to catch overspeed in
  // reverse, which the signed test misses.
  if (std::abs(engineRPM) > maxEngineRPM) engineTorque = 0.01f;
}

void carBotScript::CalculateStiffness() {
  if (!body_) body_ = gameObject().getComponent<Rigidbody>();
  relativeVelocity = body_ ? gameObject().inverseTransformDirection(body_->velocity()) : Vec3(0);
  sqrVelx = relativeVelocity.x * relativeVelocity.x;
  sqrvelz = relativeVelocity.z * relativeVelocity.z;

  // Left to right in 32-bit floats, with 3.14 for pi.
  const WheelCollider* first = wColDrive.empty() ? nullptr : wColDrive.front().get();
  const float r = first ? first->radius : 0.0f;
  const float ratio = currentRatio();
  // In a step without a shift, dividing by the ratio restores the mean wheel rpm: 960 / 3 with a
  // 0.35 m radius gives about 42 km/h.
  carSpeedKPH = engineRPM / ratio * r * 2.0f * 3.14f * 60.0f / 1000.0f;

  // Steering narrows with speed: a maxSteer of 30 leaves 10 at 60 km/h, and minSteer is the floor.
  steer = std::abs(carSpeedKPH) > 10 ? maxSteer - std::abs(carSpeedKPH / 3.0f) : maxSteer;
  if (steer < minSteer) steer = minSteer;

  const float es = frictionSidewaysExtremumValue;
  if (std::abs(carSpeedKPH) < 5 && inputTorque == 0) {
    wfcS.extremumValue = 1500;
    wfcS.asymptoteValue = 750;
  } else {
    // With es at 1000, sliding sideways at 20 m/s leaves 600 and 300; the minimum further down
    // stops grip reaching zero.
    wfcS.extremumValue = clampTo(es - sqrVelx, 0, es);
    wfcS.asymptoteValue = clampTo(0.5f * es - 0.5f * sqrVelx, 0, 0.5f * es);
  }
  const float ef = frictionForwardExtremumValue, mf = frictionForwardMinValue;
  if (std::abs(sqrvelz) < 1 && inputTorque == 0) {
    wfcF.extremumValue = 2500;
    wfcF.asymptoteValue = 1250;
  } else {
    wfcF.extremumValue = clampTo(ef - 0.5f * sqrvelz, mf, ef);
    wfcF.asymptoteValue = clampTo(0.5f * ef - 0.25f * sqrvelz, 0.5f * mf, 0.5f * ef);
  }
  const float ms = frictionSidewaysMinValue;
  if (wfcS.extremumValue < ms) wfcS.extremumValue = ms;
  if (wfcS.asymptoteValue < 0.5f * ms) wfcS.asymptoteValue = 0.5f * ms;

  eachWheel(wColDrive, [&](WheelCollider& w) {
    w.forwardFriction = wfcF;
    w.sidewaysFriction = wfcS;
  });
  eachWheel(wColSteer, [&](WheelCollider& w) {
    w.sidewaysFriction = wfcS;
    w.forwardFriction = wfcF;
  });
}

void carBotScript::SetValuesToColliders() {
  // A dead car's wheels keep the last commands written here.
  if (!isAlife) return;
  eachWheel(wColSteer, [&](WheelCollider& w) { w.steerAngle = inputSteer * steer; });
  const float ratio = currentRatio();
  // Counts list entries, including unresolved ones, so a lost wheel's share of torque is not
  // passed to the others.
  const float driven = static_cast<float>(wColDrive.size());
  eachWheel(wColDrive, [&](WheelCollider& w) {
    w.motorTorque = engineTorque * ratio * inputTorque / driven;
    w.brakeTorque = minBrake;
    w.brakeTorque = w.rpm() > maxEngineRPM / ratio + 500 ? 1000.0f : minBrake;
  });
  // Must follow the drive loop: each branch writes brakeTorque, so this loop has the final say for
  // wheels in wColAll. Input against the motion brakes with the motor off; otherwise the brake is
  // released. A steady -1 therefore first stops a moving car, then reverses it.
  eachWheel(wColAll, [&](WheelCollider& w) {
    if (inputTorque < 0) {
      if (carSpeedKPH > 0) {
        w.motorTorque = 0;
        w.brakeTorque = maxBrake * std::abs(inputTorque);
      } else {
        w.brakeTorque = 0;
      }
    } else if (inputTorque > 0) {
      if (carSpeedKPH < 0) {
        w.motorTorque = 0;
        w.brakeTorque = maxBrake * std::abs(inputTorque);
      } else {
        w.brakeTorque = 0;
      }
    } else {
      w.brakeTorque = minBrake;
    }
  });
}

void carBotScript::ifAlife() {
  // Exactly 0 hit points still counts as alive.
  if (hitPoints < 0) {
    isAlife = false;
    hitPoints = -1;
  }
}

void carBotScript::SetPoVOrientation() {
  if (GameObject* p = PoV.get()) p->setLocalEulerAngles({0, carSpeedKPH < 0 ? 180.0f : 0.0f, 0});
}

}  // namespace nm
