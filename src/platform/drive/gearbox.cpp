#include "platform/drive/gearbox.h"

#include <algorithm>

namespace nm {

float Gearbox::ratioOf(int g) const {
  if (g < 0) return -s_.reverseRatio * s_.finalDrive;
  if (g == 0 || s_.ratios.empty()) return 0;
  return s_.ratios[static_cast<size_t>(std::min<int>(g, static_cast<int>(s_.ratios.size())) - 1)] * s_.finalDrive;
}

float Gearbox::ratio() const { return ratioOf(gear_); }

void Gearbox::setGear(int g) {
  const int top = static_cast<int>(s_.ratios.size());
  g = std::clamp(g, -1, top);
  if (g == gear_) return;
  gear_ = g;
  shiftTimer_ = s_.shiftTime;
}

void Gearbox::update(float dt, float engineRpm, float forwardSpeed, bool wantForward, bool wantReverse) {
  if (shiftTimer_ > 0) {
    shiftTimer_ = std::max(0.0f, shiftTimer_ - dt);
    return;
  }
  // Into reverse only from (almost) standstill with the brake pedal held, and back the same way.
  constexpr float kStandstill = 1.0f;  // m/s
  if (gear_ >= 1 && wantReverse && !wantForward && forwardSpeed < kStandstill) {
    setGear(-1);
    return;
  }
  if (gear_ == -1) {
    if (wantForward && forwardSpeed > -kStandstill) setGear(1);
    return;
  }
  if (gear_ == 0) {
    setGear(1);
    return;
  }
  const int top = static_cast<int>(s_.ratios.size());
  if (engineRpm > s_.upshiftRpm && gear_ < top) {
    setGear(gear_ + 1);
  } else if (gear_ > 1) {
    // Down only when the lower gear would not throw the engine straight back past the up point.
    const float lowerRpm = engineRpm * ratioOf(gear_ - 1) / ratioOf(gear_);
    if (engineRpm < s_.downshiftRpm && lowerRpm < s_.upshiftRpm * 0.95f) setGear(gear_ - 1);
  }
}

}  // namespace nm
