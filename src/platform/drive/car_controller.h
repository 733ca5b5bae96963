#pragma once
// The player's car: engine, automatic gearbox, brakes, steering and aerodynamics on four wheel
// colliders. The game reads speed (km/h, never negative), writes the handbrake input and the
// control switch, and chooses the steering mode of the on-screen controls (mobileInputMode).
//
// Each physics step (before the world steps): read the input source (the player's controls
// unless another source is set), pick the gear from the road speed, turn the engine's torque
// into wheel torques for the driven axles, brake with the set front/rear balance, steer with a
// lock that shrinks with the car's speed over the ground so that full lock asks for a share of
// the tyres' grip (the whole grip at town speeds, less at motorway speeds, so a tap stays
// precise), and push the body with drag and downforce. Traction control and ABS, where a car
// template switches them on, keep each wheel's drive and brake torque within what its tyre can
// transmit, and ABS lets a wheel that starts to lock spin up again. The stability aid damps yaw
// beyond what the steering asks for and, judged by the sideslip (the angle between where the car
// points and where it goes), pulls a sliding car straight and countersteers for the player.
//
// Heading hold: when the player lets go of the steering, the car steers itself back to the
// heading it had before the steering began (a tap or a lane change ends straight, not at an
// angle), unless the turn was too large to be a correction; then it keeps the new heading.
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/drive/drive_input.h"
#include "platform/drive/engine_model.h"
#include "platform/drive/gearbox.h"

namespace nm {

class WheelCollider;
class Rigidbody;

enum class DriveType { Front = 0, Rear = 1, All = 2 };

class CarController : public Component {
 public:
  // ---- settings (a car template tunes these)
  Ref<WheelCollider> frontLeft, frontRight, rearLeft, rearRight;
  // Drawn wheels, placed on their colliders' poses every frame (may be empty).
  Ref<GameObject> frontLeftVisual, frontRightVisual, rearLeftVisual, rearRightVisual;
  DriveType driveType = DriveType::Rear;
  float frontTorqueShare = 0.4f;  // all-wheel drive: the front axle's share of the drive
  EngineSettings engine;
  GearboxSettings gearbox;
  float launchRpm = 3000;        // the clutch lets the engine rev this far when starting off
  float maxBrakeTorque = 2600;   // N m per wheel at full pedal, before the balance
  float brakeBalance = 0.62f;    // share of the brake on the front axle
  float handbrakeTorque = 3500;  // N m per rear wheel at full handbrake
  float rollingResistance = 18;  // N m per wheel: a car left alone rolls to a stop
  float maxSteerAngle = 33;      // degrees at walking pace
  // Full lock at speed asks for this lateral acceleration (g) of a car that grips; the lock is
  // the smaller of maxSteerAngle and the angle that gives it.
  float steerGripG = 1.1f;
  // At steerAtSpeedKPH and above full lock asks only for this share of steerGripG (blending in
  // from 60 km/h): precise at motorway speeds, while town speeds keep the whole lock.
  float steerAtSpeedShare = 0.5f;
  float steerAtSpeedKPH = 200;
  float steerRate = 4.5f;        // full steering travel per second toward a wish
  float steerReturnRate = 7;     // ... and back toward the centre
  // Heading hold with the steering released: how fast a heading error is steered out (1/s),
  // and the largest error (degrees) it steers out; a larger turn keeps its new heading.
  float headingHoldRate = 2.0f;
  float headingHoldMaxDegrees = 25;
  bool tractionControl = true;
  bool antiLockBrakes = true;
  float stabilityAssist = 0.6f;  // 0 off .. 1: damps yaw that the steering does not ask for
  float sideslipLimit = 3.0f;    // degrees of sideslip the stability aid lets be
  float dragCoefficient = 0.40f;      // N per (m/s)^2: the car's top speed is where power meets drag
  float downforceCoefficient = 0.6f;  // N per (m/s)^2, pressing the car down
  Vec3 centerOfMass{0, 0.45f, 0.1f};  // in the car's local coordinates

  // ---- what the game reads and writes
  float handbrakeInput = 0;    // 0..1, game code may set it; held until changed
  bool controlEnabled = true;  // off: every input source is ignored and the throttle released
  // The steering mode of the on-screen controls: 0 buttons, 1 tilt, 2 on-screen wheel. Shared by
  // every car; the controls read it each frame.
  static int mobileInputMode;

  // km/h: the magnitude of the body's velocity, never negative.
  float speed() const;
  float forwardSpeed() const { return forwardSpeed_; }  // m/s along the car, negative backwards
  float engineRpm() const { return rpm_; }
  int gear() const { return gearbox_.gear(); }  // -1 reverse, 1.. forward
  bool shifting() const { return gearbox_.shifting(); }
  float throttle() const { return throttle_; }  // 0..1 as the engine gets it
  float brake() const { return brake_; }        // 0..1 as the brakes get it
  float steerAngle() const { return steerAngle_; }  // degrees at the front wheels
  // Degrees between the car's heading and its motion over the ground, positive when the car
  // moves toward its right; 0 below walking pace.
  float sideslip() const { return sideslip_; }
  // The full lock (degrees) at a speed over the ground in m/s.
  float steerLock(float metresPerSecond) const;
  // The lateral acceleration (m/s^2) that full lock asks for at that speed (at walking pace the
  // wheels reach their mechanical lock first), for a driver in code that turns a wanted
  // acceleration into a steering input.
  float fullLockAcceleration(float metresPerSecond) const;
  const DriveInput& currentInput() const { return input_; }
  // The largest sliding speed (m/s) of a grounded wheel in the last step, for sound and marks.
  float maxWheelSlip() const { return maxSlip_; }
  float wheelbase() const { return wheelbase_; }
  Rigidbody* body() const { return body_; }
  WheelCollider* wheel(int i) const;  // 0 front left, 1 front right, 2 rear left, 3 rear right
  bool driven(int i) const;

  // Another input source (the autopilot); nullptr returns to the player's controls. The source
  // must outlive its use or be reset.
  void setInputSource(DriveInputSource* source) { source_ = source; }
  DriveInputSource* inputSource() const { return source_; }

  void awake() override;
  void start() override;
  void fixedUpdate() override;
  void lateUpdate() override;

 private:
  DriveInput readPlayer() const;
  void measure();
  void shiftAndRev(float dt);
  void applyWheels();
  void applySteering(float dt);
  void applyAero();
  void setWheelSteer();
  float roadRpm() const;

  EngineModel engineModel_;
  Gearbox gearbox_;
  Rigidbody* body_ = nullptr;
  DriveInputSource* source_ = nullptr;
  DriveInput input_;
  float forwardSpeed_ = 0;
  float rpm_ = 900;
  float throttle_ = 0;
  float brake_ = 0;
  float steer_ = 0;       // -1..1, the smoothed wish
  float steerAngle_ = 0;  // degrees
  float groundSpeed_ = 0; // m/s over the ground plane of the car
  float sideslip_ = 0;    // degrees
  float headingRef_ = 0;  // degrees: the heading the hold steers back to
  bool headingRefSet_ = false;
  bool turned_ = false;   // the steering turned the car further than a correction
  float absRelease_[4] = {};  // seconds each wheel's ABS still holds its brake off
  float maxSlip_ = 0;
  float wheelbase_ = 2.6f;
  float wheelRadius_ = 0.33f;
  float heading() const;  // degrees about the world up, toward +x
  float slideWeight() const;  // 0..1: how much the sideslip rules act at this speed
};

}  // namespace nm
