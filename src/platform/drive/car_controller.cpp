#include "platform/drive/car_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/drive/mobile_controls.h"
#include "platform/input/input.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"

namespace nm {

int CarController::mobileInputMode = 0;

namespace {
constexpr float kG = 9.81f;
constexpr float kRadPerSecToRpm = 60.0f / (2.0f * 3.14159265f);
}  // namespace

void CarController::awake() { body_ = gameObject().getComponent<Rigidbody>(); }

void CarController::start() {
  // Settings may have been set after the creation step (content fields, code).
  engineModel_ = EngineModel(engine);
  gearbox_ = Gearbox(gearbox);
  if (!body_) body_ = gameObject().getComponent<Rigidbody>();
  if (!body_) logInfo("CarController on \"" + gameObject().path() + "\": no Rigidbody on the object; the car cannot drive");
  if (body_) body_->setCenterOfMass(centerOfMass);
  if (static_cast<int>(driveType) < 0 || static_cast<int>(driveType) > 2) driveType = DriveType::Rear;
  rpm_ = engine.idleRpm;
  // Wheelbase and wheel size from the wheels' places on the car.
  const GameObject& me = gameObject();
  float zFront = 0, zRear = 0, radius = 0;
  int front = 0, rear = 0;
  for (int i = 0; i < 4; ++i) {
    WheelCollider* w = wheel(i);
    if (!w) {
      logInfo("CarController on \"" + me.path() + "\": wheel " + std::to_string(i) + " is not set");
      continue;
    }
    const float z = me.inverseTransformPoint(w->gameObject().transformPoint(w->center)).z;
    (i < 2 ? zFront : zRear) += z;
    ++(i < 2 ? front : rear);
    radius += w->radius;
  }
  if (front && rear) wheelbase_ = std::max(0.5f, zFront / static_cast<float>(front) - zRear / static_cast<float>(rear));
  if (front + rear) wheelRadius_ = std::max(0.05f, radius / static_cast<float>(front + rear));
}

float CarController::speed() const { return body_ ? glm::length(body_->velocity()) * 3.6f : 0.0f; }

WheelCollider* CarController::wheel(int i) const {
  switch (i) {
    case 0: return frontLeft.get();
    case 1: return frontRight.get();
    case 2: return rearLeft.get();
    default: return rearRight.get();
  }
}

bool CarController::driven(int i) const {
  if (driveType == DriveType::All) return true;
  return (i < 2) == (driveType == DriveType::Front);
}

DriveInput CarController::readPlayer() const {
  DriveInput in;
  const Input& keys = input();
  in.steer = keys.getAxis("Horizontal");
  in.vertical = keys.getAxis("Vertical");
  if (keys.getKey("Space") || keys.getKey("GamepadA")) in.handbrake = 1;
  // The on-screen controls add to the keys: whichever asks for more wins.
  const DriveInput touch = MobileControls::state();
  if (std::abs(touch.steer) > std::abs(in.steer)) in.steer = touch.steer;
  if (std::abs(touch.vertical) > std::abs(in.vertical)) in.vertical = touch.vertical;
  in.handbrake = std::max(in.handbrake, touch.handbrake);
  return in;
}

void CarController::fixedUpdate() {
  if (!body_) return;
  const float dt = nm::engine().clock().fixedDeltaTime();
  if (controlEnabled)
    input_ = source_ ? source_->read(*this) : readPlayer();
  else
    input_ = DriveInput{};
  input_.steer = std::clamp(input_.steer, -1.0f, 1.0f);
  input_.vertical = std::clamp(input_.vertical, -1.0f, 1.0f);
  input_.handbrake = std::clamp(input_.handbrake, 0.0f, 1.0f);
  measure();
  shiftAndRev(dt);
  applyWheels();
  applySteering(dt);
  applyAero();
  setWheelSteer();
}

void CarController::measure() {
  const Vec3 v = body_->velocity();
  forwardSpeed_ = glm::dot(v, gameObject().forward());
  const Vec3 up = gameObject().up();
  const Vec3 flat = v - up * glm::dot(v, up);
  groundSpeed_ = glm::length(flat);
  const float lateral = glm::dot(flat, gameObject().right());
  sideslip_ = groundSpeed_ > 2.0f ? std::atan2(lateral, std::abs(forwardSpeed_)) * kRadToDeg : 0.0f;
  maxSlip_ = 0;
  for (int i = 0; i < 4; ++i) {
    WheelHit hit;
    if (WheelCollider* w = wheel(i); w && w->GetGroundHit(hit))
      maxSlip_ = std::max({maxSlip_, std::abs(hit.forwardSlip), std::abs(hit.sidewaysSlip)});
  }
}

float CarController::heading() const {
  const Vec3 f = gameObject().forward();
  return std::atan2(f.x, f.z) * kRadToDeg;
}

float CarController::slideWeight() const {
  // In a tight turn at town speeds the car's middle moves a few degrees off its heading without
  // any slide (the rear axle is the turn's pivot): the sideslip rules fade in from 30 km/h.
  return std::clamp((groundSpeed_ - 8.0f) / 6.0f, 0.0f, 1.0f);
}

float CarController::fullLockAcceleration(float v) const {
  // From 60 km/h up to steerAtSpeedKPH full lock asks for less and less of the grip.
  const float t = std::clamp((v * 3.6f - 60.0f) / std::max(1.0f, steerAtSpeedKPH - 60.0f), 0.0f, 1.0f);
  const float share = 1.0f + (std::clamp(steerAtSpeedShare, 0.05f, 1.0f) - 1.0f) * t * t * (3.0f - 2.0f * t);
  return steerGripG * share * kG;
}

float CarController::steerLock(float v) const {
  if (v <= 1.0f) return maxSteerAngle;
  // tan(angle) = wheelbase * a / v^2 for a car that grips.
  return std::min(maxSteerAngle, std::atan(wheelbase_ * fullLockAcceleration(v) / (v * v)) * kRadToDeg);
}

float CarController::roadRpm() const {
  return std::abs(forwardSpeed_) / wheelRadius_ * std::abs(gearbox_.ratio()) * kRadPerSecToRpm;
}

void CarController::shiftAndRev(float dt) {
  // Pedals: in reverse they swap, so "back" drives backwards and "forward" brakes.
  const bool wantForward = input_.vertical > 0.1f;
  const bool wantReverse = input_.vertical < -0.1f;
  const float pedal = gearbox_.gear() < 0 ? -input_.vertical : input_.vertical;
  throttle_ = std::max(0.0f, pedal);
  brake_ = std::max(0.0f, -pedal);
  // Rolling the wrong way for the gear: the pedal that asks for the gear's direction brakes first.
  if ((gearbox_.gear() > 0 && forwardSpeed_ < -1.0f && wantForward) ||
      (gearbox_.gear() < 0 && forwardSpeed_ > 1.0f && wantReverse)) {
    brake_ = throttle_;
    throttle_ = 0;
  }

  // The gearbox decides from the road speed, so wheelspin does not make it hunt.
  gearbox_.update(dt, roadRpm(), forwardSpeed_, wantForward, wantReverse);

  // Engine speed follows the driven wheels (a spinning wheel revs it); in first and reverse the
  // clutch slips up to the launch rpm while the throttle is open.
  float wheelRpm = 0;
  int n = 0;
  for (int i = 0; i < 4; ++i)
    if (WheelCollider* w = wheel(i); w && driven(i)) {
      wheelRpm += std::abs(w->rpm());
      ++n;
    }
  if (n) wheelRpm /= static_cast<float>(n);
  float target = wheelRpm * std::abs(gearbox_.ratio());
  if (gearbox_.shifting())
    target = std::max(target, engine.idleRpm);
  else if (std::abs(gearbox_.gear()) == 1)
    target = std::max(target, engine.idleRpm + (launchRpm - engine.idleRpm) * throttle_);
  // The crank has inertia: it follows quickly, but not in one step.
  const float maxRise = engine.freeRevRate * dt;
  rpm_ += std::clamp(target - rpm_, -2.0f * maxRise, maxRise);
  rpm_ = std::clamp(rpm_, engine.idleRpm, engine.redlineRpm + 200.0f);
}

void CarController::applyWheels() {
  const float crank = gearbox_.shifting() ? 0.0f : engineModel_.torque(rpm_, throttle_);
  const float axle = std::max(0.0f, crank) * gearbox_.ratio() * gearbox.efficiency;
  // Engine braking: with the throttle shut the engine's friction holds the driven wheels back,
  // but only while it turns faster than idle (below that the clutch lets go).
  const bool engineBrakes = throttle_ < 0.05f && !gearbox_.shifting() && roadRpm() > engine.idleRpm * 1.2f;
  const float engineDrag = engineBrakes ? engine.frictionTorque * std::abs(gearbox_.ratio()) : 0.0f;
  const float handbrake = std::max(handbrakeInput, input_.handbrake);
  const bool moving = std::abs(forwardSpeed_) > 1.5f;

  for (int i = 0; i < 4; ++i) {
    WheelCollider* w = wheel(i);
    if (!w) continue;
    const bool front = i < 2;
    WheelHit hit;
    const bool grounded = w->GetGroundHit(hit);
    const float peak = w->forwardFriction.extremumValue * w->forwardFriction.stiffness;
    // What the tyre can pass on to the road at its load, as a torque at the hub.
    const float grip = grounded ? peak * hit.force * w->radius : 0.0f;

    float share = 0;
    if (driven(i))
      share = driveType == DriveType::All ? (front ? frontTorqueShare : 1.0f - frontTorqueShare) * 0.5f : 0.5f;
    float motor = axle * share;
    if (tractionControl && motor != 0) {
      // Keep the torque within the tyre's grip; a wheel that spins anyway loses half of it.
      const float cap = grounded ? grip * 1.05f : std::abs(motor) * 0.2f;
      motor = std::clamp(motor, -cap, cap);
      if (grounded && hit.forwardSlip * motor > 0 && std::abs(hit.forwardSlip) > w->forwardFriction.extremumSlip)
        motor *= 0.5f;
    }
    w->motorTorque = motor;

    float braking = brake_ * maxBrakeTorque * 2.0f * (front ? brakeBalance : 1.0f - brakeBalance);
    braking += rollingResistance + engineDrag * share;
    if (antiLockBrakes && moving && grounded) {
      // A wheel that turns clearly slower than the road is starting to lock: its tyre has passed
      // the peak and now holds only the sliding grip, less than any cap taken from the peak. Let
      // the brake off for a moment so that the road spins the wheel up again, then brake just
      // under the peak (the load moves forward while braking, so last step's load overstates it).
      const float lockSlip = -hit.forwardSlip * (forwardSpeed_ >= 0 ? 1.0f : -1.0f);
      if (lockSlip > w->forwardFriction.extremumSlip * 0.6f) absRelease_[i] = 0.04f;
      braking = std::min(braking, grip * (absRelease_[i] > 0 ? 0.25f : 0.96f));
    }
    absRelease_[i] = std::max(0.0f, absRelease_[i] - nm::engine().clock().fixedDeltaTime());
    if (!front) braking += handbrake * handbrakeTorque;
    w->brakeTorque = braking;
  }
}

void CarController::applySteering(float dt) {
  const float wish = input_.steer;
  const bool back = std::abs(wish) < std::abs(steer_) || wish * steer_ < 0;
  const float rate = (back ? steerReturnRate : steerRate) * dt;
  steer_ += std::clamp(wish - steer_, -rate, rate);
  // The lock follows the speed over the ground, not along the car: a car that slides has less
  // forward speed, and a lock that grew with the slide would feed it.
  const float lock = steerLock(groundSpeed_);
  steerAngle_ = steer_ * lock;

  // Heading hold (the player's own steering only: another source steers for itself).
  const float now = heading();
  auto wrap = [](float d) { return d - 360.0f * std::floor((d + 180.0f) / 360.0f); };
  const bool released = std::abs(wish) < 0.05f && std::abs(steer_) < 0.05f;
  const bool hold = released && !source_ && controlEnabled && forwardSpeed_ > 8.0f && headingHoldRate > 0;
  if (!headingRefSet_ || std::abs(forwardSpeed_) < 8.0f) {
    headingRef_ = now;
    headingRefSet_ = true;
    turned_ = false;
  }
  if (hold) {
    float error = wrap(headingRef_ - now);
    if (turned_ || std::abs(error) > headingHoldMaxDegrees) {
      headingRef_ = now;  // a real turn, not a correction: keep where it points now
      error = 0;
      turned_ = false;
    }
    // The yaw rate that closes the error, within what a gripping car does calmly, and the
    // angle that asks for it.
    const float v = std::max(groundSpeed_, 1.0f);
    const float yaw = std::clamp(error * kDegToRad * headingHoldRate, -2.0f / v, 2.0f / v);
    const float angle = std::atan(yaw * wheelbase_ / v) * kRadToDeg;
    steerAngle_ += std::clamp(angle, -0.5f * lock, 0.5f * lock);
  } else if (std::abs(wrap(headingRef_ - now)) > headingHoldMaxDegrees) {
    turned_ = true;  // steered into a real turn: once let go, the car keeps its new heading
  }

  // Countersteer in a slide: the front wheels turn toward where the car is going (not in a
  // handbrake turn, which is meant).
  const bool handbrake = std::max(handbrakeInput, input_.handbrake) > 0.1f;
  if (stabilityAssist > 0 && !handbrake && std::abs(sideslip_) > sideslipLimit) {
    const float over = sideslip_ - std::copysign(sideslipLimit, sideslip_);
    steerAngle_ = std::clamp(steerAngle_ + over * stabilityAssist * slideWeight(), -maxSteerAngle, maxSteerAngle);
  }
}

void CarController::applyAero() {
  const Vec3 v = body_->velocity();
  const float v2 = glm::dot(v, v);
  if (v2 > 1e-4f) {
    body_->addForce(-v * std::sqrt(v2) * dragCoefficient);
    body_->addForce(-gameObject().up() * v2 * downforceCoefficient);
  }
  // Stability aid: yaw beyond what the steering asks for (a slide, a spin) is damped. Off while
  // the handbrake is pulled, so handbrake turns still work.
  const float handbrake = std::max(handbrakeInput, input_.handbrake);
  if (stabilityAssist <= 0 || handbrake > 0.1f || groundSpeed_ < 3.0f) return;
  int grounded = 0;
  for (int i = 0; i < 4; ++i)
    if (WheelCollider* w = wheel(i); w && w->isGrounded()) ++grounded;
  if (grounded < 3) return;
  const float limit = steerGripG * kG / std::max(groundSpeed_, 3.0f);
  const float wanted = std::clamp(forwardSpeed_ * std::tan(steerAngle_ * kDegToRad) / wheelbase_, -limit, limit);
  const Vec3 up = gameObject().up();
  const float yaw = glm::dot(body_->angularVelocity(), up);
  float excess = yaw - wanted;
  constexpr float kDeadBand = 0.02f;  // rad/s
  excess = std::abs(excess) <= kDeadBand ? 0.0f : excess - std::copysign(kDeadBand, excess);
  // Sideslip beyond the limit turns the nose back toward the motion (as braking single wheels
  // would), whatever the yaw rate: a slow slide builds no yaw to damp but still ends in a spin.
  float slide = 0;
  if (std::abs(sideslip_) > sideslipLimit)
    slide = (sideslip_ - std::copysign(sideslipLimit, sideslip_)) * kDegToRad * slideWeight();
  const float correction = (excess * 8.0f - slide * 20.0f) * stabilityAssist;
  if (correction != 0) body_->addTorque(-up * correction, ForceMode::Acceleration);
}

void CarController::setWheelSteer() {
  for (int i = 0; i < 2; ++i)
    if (WheelCollider* w = wheel(i)) w->steerAngle = steerAngle_;
}

void CarController::lateUpdate() {
  const Ref<GameObject>* visuals[4] = {&frontLeftVisual, &frontRightVisual, &rearLeftVisual, &rearRightVisual};
  for (int i = 0; i < 4; ++i) {
    WheelCollider* w = wheel(i);
    GameObject* vis = visuals[i]->get();
    if (!w || !vis) continue;
    Vec3 p;
    Quat q;
    w->GetWorldPose(p, q);
    vis->setPositionAndRotation(p, q);
  }
}

}  // namespace nm
