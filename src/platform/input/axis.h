#pragma once
// Named input axes ("Horizontal", "Vertical", "Mouse X", "Mouse Y", "Mouse ScrollWheel" and what
// content adds). Key-driven axes glide toward their target the usual way: toward +-1 at
// `sensitivity` units per second while a key is held, back to 0 at `gravity` units per second,
// and with `snap` a reversal jumps to 0 first. Analog sources (a gamepad stick, an injected value)
// and pointer sources are not smoothed. When several sources act, the one with the largest
// magnitude wins.
#include <string>
#include <vector>

namespace nm {

enum class PointerSource { None, X, Y, Scroll };

enum class GamepadAxis : int { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

struct AxisSettings {
  std::string name;
  std::vector<int> positiveKeys;  // key indices (keys.h)
  std::vector<int> negativeKeys;
  float gravity = 3;        // units per second back to 0
  float sensitivity = 3;    // keys: units per second toward the target; pointer: units per pixel
  float deadZone = 0.19f;   // of the gamepad axis, rescaled so the value still reaches 1
  bool snap = true;
  bool invert = false;
  int gamepadAxis = -1;     // GamepadAxis, or -1
  PointerSource pointer = PointerSource::None;
};

// The built-in axes; content may replace any of them or add more.
std::vector<AxisSettings> defaultAxes();

// One step of key smoothing: `value` moved toward `target` (-1, 0 or 1) over `dt` seconds.
float smoothAxis(float value, float target, float dt, const AxisSettings& s);

// A raw gamepad value in [-1, 1] with the dead zone removed and the rest rescaled to [-1, 1].
float applyDeadZone(float v, float deadZone);

}  // namespace nm
