/*
 * Builds the table of built-in axes and holds the arithmetic that shapes axis values: gliding for
 * keys and the dead zone for sticks. The functions keep no state; the caller stores the value and
 * passes it back in for the next step.
 */
#include "platform/input/axis.h"

#include <algorithm>
#include <cmath>

#include "platform/input/keys.h"

namespace nm {
namespace {

// Lands exactly on the target when it is within one step, so the value cannot overshoot or jitter
// around it: 0.98 toward 1 with a step of 0.05 gives 1.
float moveTowards(float v, float target, float maxStep) {
  if (std::fabs(target - v) <= maxStep) return target;
  return v + (target > v ? maxStep : -maxStep);
}

AxisSettings keyAxis(std::string name, std::vector<std::string_view> pos, std::vector<std::string_view> neg,
                     GamepadAxis pad) {
  AxisSettings s;
  s.name = std::move(name);
  for (auto k : pos) s.positiveKeys.push_back(keyIndex(k));
  for (auto k : neg) s.negativeKeys.push_back(keyIndex(k));
  s.gamepadAxis = static_cast<int>(pad);
  return s;
}

AxisSettings pointerAxis(std::string name, PointerSource src, float sensitivity) {
  AxisSettings s;
  s.name = std::move(name);
  s.pointer = src;
  s.sensitivity = sensitivity;
  s.gravity = 0;
  s.deadZone = 0;
  s.snap = false;
  return s;
}

}  // namespace

std::vector<AxisSettings> defaultAxes() {
  std::vector<AxisSettings> axes;
  axes.push_back(keyAxis("Horizontal", {"RightArrow", "D"}, {"LeftArrow", "A"}, GamepadAxis::LeftX));
  axes.push_back(keyAxis("Vertical", {"UpArrow", "W"}, {"DownArrow", "S"}, GamepadAxis::LeftY));
  // A pixel of pointer travel is a tenth of a unit; a scroll notch likewise.
  axes.push_back(pointerAxis("Mouse X", PointerSource::X, 0.1f));
  // Screen y grows downward; "Mouse Y" grows as the pointer moves up.
  axes.push_back(pointerAxis("Mouse Y", PointerSource::Y, 0.1f));
  axes.push_back(pointerAxis("Mouse ScrollWheel", PointerSource::Scroll, 0.1f));
  return axes;
}

float smoothAxis(float value, float target, float dt, const AxisSettings& s) {
  if (target != 0) {
    // With sensitivity 3 and dt 0.02, a value of 0.5 and target -1 drops to 0 first and ends this
    // step at -0.06.
    if (s.snap && value * target < 0) value = 0;
    return moveTowards(value, target, s.sensitivity * dt);
  }
  return moveTowards(value, 0, s.gravity * dt);
}

float applyDeadZone(float v, float deadZone) {
  const float a = std::fabs(v);
  if (a <= deadZone) return 0;
  // Rescaled so that the output starts from 0 at the edge of the dead zone: 0.595 with a dead zone
  // of 0.19 gives 0.405 / 0.81 = 0.5. The lower bound keeps the divisor above zero for a dead zone
  // of 1.
  const float scaled = std::min(1.0f, (a - deadZone) / std::max(1e-6f, 1 - deadZone));
  return v < 0 ? -scaled : scaled;
}

}  // namespace nm
