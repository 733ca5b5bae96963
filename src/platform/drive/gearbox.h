#pragma once
// An automatic gearbox with reverse. It picks the gear from the engine rpm and the driver's
// wish to go forward or backward, and opens the clutch for a short time at each shift.
#include <vector>

namespace nm {

struct GearboxSettings {
  std::vector<float> ratios{3.4f, 2.1f, 1.5f, 1.15f, 0.92f, 0.76f};  // forward gears, 1st first
  float reverseRatio = 3.2f;
  float finalDrive = 3.7f;
  float efficiency = 0.88f;
  float upshiftRpm = 6300;
  float downshiftRpm = 2800;
  float shiftTime = 0.25f;  // s with the clutch open
};

class Gearbox {
 public:
  explicit Gearbox(GearboxSettings s = {}) : s_(std::move(s)) {}
  const GearboxSettings& settings() const { return s_; }

  // -1 reverse, 0 neutral, 1.. forward.
  int gear() const { return gear_; }
  bool shifting() const { return shiftTimer_ > 0; }
  // Overall ratio engine-to-wheel of the current gear (negative in reverse, 0 in neutral).
  float ratio() const;
  // The ratio a gear would have.
  float ratioOf(int gear) const;

  // One step: `engineRpm` as the wheels impose it in the current gear, `forwardSpeed` in m/s
  // (negative backwards), `wantForward` / `wantReverse` from the driver's pedals.
  void update(float dt, float engineRpm, float forwardSpeed, bool wantForward, bool wantReverse);
  void setGear(int gear);

 private:
  GearboxSettings s_;
  int gear_ = 1;
  float shiftTimer_ = 0;
};

}  // namespace nm
