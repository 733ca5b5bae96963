#pragma once
// What drives a car this step: the player (keys, gamepad, on-screen controls) or the autopilot.
namespace nm {

class CarController;

struct DriveInput {
  float steer = 0;      // -1 full left .. 1 full right
  float vertical = 0;   // -1 brake / reverse .. 1 throttle
  float handbrake = 0;  // 0..1
};

class DriveInputSource {
 public:
  virtual ~DriveInputSource() = default;
  // Called once per physics step of the car, main thread.
  virtual DriveInput read(const CarController& car) = 0;
};

}  // namespace nm
