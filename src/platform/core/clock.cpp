/*
 * Turns real frame lengths into scaled game time, and game time into a whole number of fixed steps
 * with the rest carried over.
 */
#include "platform/core/clock.h"

#include <algorithm>
#include <cmath>

namespace nm {

// With a step of 0.02, a delta of 0.05 gives 2 steps and leaves 0.01 owed. Negative deltas count
// as 0.
int FixedStepper::advance(double gameDelta) {
  accumulator_ += std::max(0.0, gameDelta);
  // A tolerance of a microsecond, so that 0.02 s frames (0.0199999995 as a float) give exactly one
  // step each.
  int steps = static_cast<int>(std::floor((accumulator_ + 1e-6) / step_));
  if (steps > maxSteps_) {
    steps = maxSteps_;
    accumulator_ = 0;
    return steps;
  }
  accumulator_ = std::max(0.0, accumulator_ - steps * step_);
  if (accumulator_ < 1e-6) accumulator_ = 0;
  return steps;
}

void Clock::beginFrame(double realDelta) {
  const double real = std::clamp(realDelta, 0.0, kMaxFrame);
  // Real time takes the full delta; the clamp applies to the frame lengths alone.
  realtime_ += std::max(0.0, realDelta);
  unscaledDelta_ = static_cast<float>(real);
  const double scaled = real * timeScale_;
  deltaTime_ = static_cast<float>(scaled);
  time_ += scaled;
}

void Clock::beginSuspendedFrame(double realDelta) {
  const double real = std::clamp(realDelta, 0.0, kMaxFrame);
  realtime_ += std::max(0.0, realDelta);
  unscaledDelta_ = static_cast<float>(real);
  deltaTime_ = 0;
}

}  // namespace nm
