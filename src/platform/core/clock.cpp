#include "platform/core/clock.h"

#include <algorithm>
#include <cmath>

namespace nm {

int FixedStepper::advance(double gameDelta) {
  accumulator_ += std::max(0.0, gameDelta);
  // A small tolerance so that 0.02 s frames give exactly one step each despite rounding.
  int steps = static_cast<int>(std::floor((accumulator_ + 1e-9) / step_));
  if (steps > maxSteps_) {
    steps = maxSteps_;
    accumulator_ = 0;
    return steps;
  }
  accumulator_ = std::max(0.0, accumulator_ - steps * step_);
  return steps;
}

void Clock::beginFrame(double realDelta) {
  const double real = std::clamp(realDelta, 0.0, kMaxFrame);
  realtime_ += std::max(0.0, realDelta);
  unscaledDelta_ = static_cast<float>(real);
  const double scaled = real * timeScale_;
  deltaTime_ = static_cast<float>(scaled);
  time_ += scaled;
}

}  // namespace nm
