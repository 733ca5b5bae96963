/*
 * Rolls an imaginary phone toward a target angle at a limited speed and turns the roll into a
 * gravity reading, until a real sensor's reading takes its place.
 */
#include "platform/input/tilt.h"

#include <algorithm>
#include <cmath>

namespace nm {

void TiltEmulation::step(float input, float dt) {
  const float target = std::clamp(input, -1.0f, 1.0f) * settings_.maxAngle;
  const float maxStep = settings_.speed * std::max(0.0f, dt);
  // At 180 degrees per second a dt of 0.1 allows 18 degrees; a closer target is met exactly, not
  // overshot.
  if (std::fabs(target - roll_) <= maxStep) {
    roll_ = target;
  } else {
    roll_ += target > roll_ ? maxStep : -maxStep;
  }
}

Vec3 TiltEmulation::acceleration() const {
  if (hasSensor_) return sensor_;
  const float a = roll_ * kDegToRad, lean = settings_.lean * kDegToRad;
  return {std::sin(a), -std::cos(a) * std::cos(lean), -std::cos(a) * std::sin(lean)};
}

}  // namespace nm
