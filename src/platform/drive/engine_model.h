#pragma once
// A combustion engine: a torque curve over rpm, an idle speed and a rev limiter that cuts the
// throttle above the red line. Pure arithmetic, no engine objects: the car controller feeds it
// the rpm that the driven wheels and the gearbox impose.
#include <vector>

namespace nm {

struct TorquePoint {
  float rpm;
  float torque;  // N·m at full throttle
};

struct EngineSettings {
  // Full-throttle torque, by rising rpm; between points the curve is linear, outside it holds.
  std::vector<TorquePoint> curve{{1000, 180}, {2500, 240}, {4500, 260}, {6000, 230}, {7000, 190}};
  float idleRpm = 900;
  float redlineRpm = 6800;  // the limiter cuts fuel here
  // Drag torque of the engine itself when the throttle is shut, N·m (engine braking).
  float frictionTorque = 35;
  // How fast the rpm can follow the wheels when the clutch is open (rev per second per second).
  float freeRevRate = 9000;
};

class EngineModel {
 public:
  explicit EngineModel(EngineSettings s = {}) : s_(std::move(s)) {}
  const EngineSettings& settings() const { return s_; }

  // Full-throttle torque at an rpm.
  float maxTorque(float rpm) const;
  // Net torque at the crank for a throttle in [0, 1]: the curve scaled by the throttle, less the
  // engine's friction when the throttle is closed; zero drive above the red line (the limiter).
  float torque(float rpm, float throttle) const;
  // The rpm of the highest power on the curve.
  float peakPowerRpm() const;
  // Power in watts at an rpm, full throttle.
  float power(float rpm) const;

 private:
  EngineSettings s_;
};

}  // namespace nm
