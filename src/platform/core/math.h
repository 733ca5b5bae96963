#pragma once
// Vectors, rotations and the angle helpers that the whole game shares.
//
// Axes: x right, y up, z forward. Orientation angles (x pitch, y yaw, z roll) in degrees compose
// as R = Ry(yaw) * Rx(pitch) * Rz(roll): positive yaw turns +z toward +x, positive pitch turns +z
// toward -y (nose down), positive roll turns +x toward +y. Reported angles are wrapped into
// [0, 360). Quaternion products apply right to left: a * b turns by b in the frame of a.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace nm {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
  float r = 0, g = 0, b = 0, a = 1;
  friend bool operator==(const Color&, const Color&) = default;
};

// A rectangle: x, y of its corner, then width and height (units depend on the user: pixels for
// screen rectangles, 0..1 for normalised viewports).
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  bool contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

inline constexpr float kDegToRad = 0.017453292519943295f;
inline constexpr float kRadToDeg = 57.29577951308232f;

// Euler angles in degrees (pitch, yaw, roll) to a rotation, and back (wrapped into [0, 360)).
Quat fromEuler(Vec3 degrees);
Vec3 toEuler(const Quat& q);

// The rotation that looks along `forward` with roll 0 (yaw and pitch only).
Quat lookRotation(Vec3 forward);

// Wraps an angle in degrees into [0, 360).
float wrap360(float degrees);

// Angle interpolation of a toward b: d = (b - a) wrapped into [0, 360), less 360 when above 180;
// the result is a + d * t with t clamped to [0, 1]. Shorter arc, result not wrapped.
float lerpAngle(float a, float b, float t);

// Blend of a toward b: a + (b - a) * t with t clamped to [0, 1]; per channel for colours.
float blend(float a, float b, float t);
Vec3 blend(Vec3 a, Vec3 b, float t);
Color blend(const Color& a, const Color& b, float t);

// Adds 360 once if below -360, subtracts 360 once if above 360, then clamps to [min, max].
float ClampAngle(float angle, float min, float max);

float clamp01(float v);

}  // namespace nm
