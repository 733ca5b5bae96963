#pragma once
// The driver of a physics traffic car: a rigid body on wheel colliders under motor torque, brake
// torque and steering. Navigation (car_bot_navigation.cpp) turns the waypoint it drives to into
// a steering input and a throttle input; the drivetrain (car_bot_drivetrain.cpp) turns those into
// gears, engine torque, tyre friction and wheel commands.
//
// Two modes, by `randomTargets`: chain mode follows the closed loop `target`, moving on within
// 5 m of the current waypoint; branch mode drives to `currentWaypointObject` and takes the first
// successor of every "checkpoint" volume it enters, braking for obstacles ahead.
//
// Navigation reads `sqrvelz` and `carSpeedKPH`, which the drivetrain writes late in the step, so
// it always sees the previous step's values. Times are game-clock seconds.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/physics/wheel_collider.h"

namespace nm {

class Rigidbody;
class AudioSource;
class wayPointScript;

class carBotScript : public Component {
 public:
  std::vector<Ref<WheelCollider>> wColDrive;
  std::vector<Ref<WheelCollider>> wColSteer;
  std::vector<Ref<WheelCollider>> wColAll;
  float sqrVelx = 0;
  float sqrvelz = 0;
  std::vector<float> gearRatio;
  int currentGear = 0;
  float maxEngineTorque = 500;
  float minEngineTorque = 250;
  float engineTorque = 0;
  float maxEngineRPM = 5000;
  float minEngineRPM = 2850;
  float xxEngineRPM = 700;
  float engineRPM = 0;
  float carSpeedKPH = 0;
  float steer = 0;
  float maxSteer = 40;
  float minSteer = 10;
  float maxBrake = 5000;
  float minBrake = 50;
  float inputSteer = 0;
  float inputTorque = 0;
  Ref<GameObject> COM;
  Ref<GameObject> PoV;
  std::vector<Ref<GameObject>> target;
  int currentWaypoint = 0;
  Ref<GameObject> currentWaypointObject;
  bool randomTargets = false;
  Vec3 RelativeWaypointPosition{0};
  float frictionForwardExtremumValue = 300;
  float frictionForwardMinValue = 100;
  float frictionSidewaysExtremumValue = 300;
  float frictionSidewaysMinValue = 100;
  float shiftDelay = 0.01f;
  float hitPoints = 1000;
  bool isAlife = true;
  bool isStop = false;
  float stopCount = 2;
  bool isRear = false;
  float rearCount = 1;
  float stopTime = 0;

  // Creation step: centre of mass, screen kept awake, friction curves, the first branch target.
  void awake() override;
  // Navigation, then ShiftGears, CalculateStiffness and SetValuesToColliders.
  void fixedUpdate() override;
  // A "checkpoint" volume: its waypoint's first successor becomes the branch-mode target.
  void onTriggerEnter(Collider& other) override;

  void SetupWheelFrictionCurve();
  void ShiftGears();
  // ShiftGears once `engineRPM` is known: sound, gear change, torque curve, timers, rev limit.
  void ShiftGearsAtEngineRPM();
  void CalculateStiffness();
  void SetValuesToColliders();
  void ifAlife();
  void SetPoVOrientation();

  // Run-time state, for the dump and tests.
  const WheelFrictionCurve& forwardCurve() const { return wfcF; }
  const WheelFrictionCurve& sidewaysCurve() const { return wfcS; }
  bool neutral() const { return isNeutral; }
  bool shiftUpAllowed() const { return canShiftUp; }
  bool shiftDownAllowed() const { return canShiftDown; }
  float reverseStartTime() const { return rearTime; }
  Vec3 localVelocity() const { return relativeVelocity; }
  float shiftUpStartTime() const { return startTimeShiftUp; }
  float shiftDownStartTime() const { return startTimeShiftDown; }
  float shiftDelayStartTime() const { return startTimeShiftDelay; }
  float shiftBlockSeconds() const { return deltaTimeShift; }

 private:
  void NavigateTowardsWaypoint();
  void NavigateRandomWaypoint();
  // Aims at a world point: RelativeWaypointPosition, inputSteer, inputTorque.
  void aimAt(Vec3 worldPoint);
  void handleStuck();
  // Speed limit of a waypoint; one without wayPointScript has none.
  static bool speedLimitOf(GameObject& waypoint, float& speed);
  float now() const;
  float currentRatio() const;

  WheelFrictionCurve wfcF{};
  WheelFrictionCurve wfcS{};
  float deltaTimeShift = 1;
  bool isNeutral = false;
  bool canShiftUp = true;
  bool canShiftDown = true;
  float startTimeShiftUp = 0;
  float startTimeShiftDown = 0;
  float startTimeShiftDelay = 0;
  float rearTime = 0;
  Vec3 relativeVelocity{0};

  // Found once (at the creation step, or on first use when added later).
  Rigidbody* body_ = nullptr;
  AudioSource* engineSound_ = nullptr;
  bool soundLooked_ = false;
};

}  // namespace nm
