/*
 * Answers torque and power questions from the settings alone and keeps no state between calls.
 * maxTorque() interpolates the curve; torque(), power() and peakPowerRpm() all build on it, so a
 * changed curve reaches every result.
 */
#include "platform/drive/engine_model.h"

#include <algorithm>
#include <cmath>

namespace nm {

float EngineModel::maxTorque(float rpm) const {
  const auto& c = s_.curve;
  if (c.empty()) return 0;
  if (rpm <= c.front().rpm) return c.front().torque;
  if (rpm >= c.back().rpm) return c.back().torque;
  for (size_t i = 1; i < c.size(); ++i) {
    if (rpm <= c[i].rpm) {
      // With the default curve 3250 rpm lies 750 into the 2000 rpm gap after 2500, so t is 0.375
      // and the torque 247.5.
      const float t = (rpm - c[i - 1].rpm) / std::max(1.0f, c[i].rpm - c[i - 1].rpm);
      return c[i - 1].torque + (c[i].torque - c[i - 1].torque) * t;
    }
  }
  return c.back().torque;
}

float EngineModel::torque(float rpm, float throttle) const {
  throttle = std::clamp(throttle, 0.0f, 1.0f);
  if (rpm >= s_.redlineRpm) throttle = 0;  // the limiter
  const float drive = maxTorque(rpm) * throttle;
  // Friction fades in as the throttle closes, and only when the engine turns above idle.
  const float friction = rpm > s_.idleRpm ? s_.frictionTorque * (1.0f - throttle) : 0.0f;
  return drive - friction;
}

float EngineModel::power(float rpm) const { return maxTorque(rpm) * rpm * 2.0f * 3.14159265f / 60.0f; }

float EngineModel::peakPowerRpm() const {
  float best = s_.idleRpm, bestPower = 0;
  // Steps of 50 rpm from idle; the default settings give 6000.
  for (float rpm = s_.idleRpm; rpm <= s_.redlineRpm; rpm += 50) {
    if (power(rpm) > bestPower) {
      bestPower = power(rpm);
      best = rpm;
    }
  }
  return best;
}

}  // namespace nm
