#include "platform/core/math.h"

#include <algorithm>
#include <cmath>

namespace nm {

Quat fromEuler(Vec3 d) {
  const Quat yaw = glm::angleAxis(d.y * kDegToRad, Vec3(0, 1, 0));
  const Quat pitch = glm::angleAxis(d.x * kDegToRad, Vec3(1, 0, 0));
  const Quat roll = glm::angleAxis(d.z * kDegToRad, Vec3(0, 0, 1));
  return yaw * pitch * roll;
}

Vec3 toEuler(const Quat& qIn) {
  const Quat q = glm::normalize(qIn);
  const Vec3 f = q * Vec3(0, 0, 1);
  const Vec3 r = q * Vec3(1, 0, 0);
  const Vec3 u = q * Vec3(0, 1, 0);
  const float sinPitch = std::clamp(-f.y, -1.0f, 1.0f);
  float pitch = std::asin(sinPitch);
  float yaw, roll;
  if (std::abs(sinPitch) > 0.99999f) {
    // Looking straight up or down: yaw and roll turn about the same axis; report it all as yaw.
    pitch = sinPitch > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
    yaw = std::atan2(-r.z, r.x);
    roll = 0;
  } else {
    yaw = std::atan2(f.x, f.z);
    roll = std::atan2(r.y, u.y);
  }
  return {wrap360(pitch * kRadToDeg), wrap360(yaw * kRadToDeg), wrap360(roll * kRadToDeg)};
}

Quat lookRotation(Vec3 forward) {
  const float len = glm::length(forward);
  if (len < 1e-6f) return Quat(1, 0, 0, 0);
  const Vec3 f = forward / len;
  const float yaw = std::atan2(f.x, f.z) * kRadToDeg;
  const float pitch = std::asin(std::clamp(-f.y, -1.0f, 1.0f)) * kRadToDeg;
  return fromEuler({pitch, yaw, 0});
}

float wrap360(float deg) {
  float w = std::fmod(deg, 360.0f);
  if (w < 0) w += 360.0f;
  // fmod of a tiny negative number can round up to exactly 360.
  if (w >= 360.0f) w = 0.0f;
  // Rounding noise around whole angles ("359.99997" for 0) reads badly in dumps and tests.
  const float nearest = std::round(w);
  if (std::abs(w - nearest) < 1e-4f) w = nearest >= 360.0f ? 0.0f : nearest;
  return w == 0.0f ? 0.0f : w;  // never "-0"
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

float lerpAngle(float a, float b, float t) {
  float d = std::fmod(b - a, 360.0f);
  if (d < 0) d += 360.0f;
  if (d > 180.0f) d -= 360.0f;
  return a + d * clamp01(t);
}

float blend(float a, float b, float t) { return a + (b - a) * clamp01(t); }
Vec3 blend(Vec3 a, Vec3 b, float t) { return a + (b - a) * clamp01(t); }
Color blend(const Color& a, const Color& b, float t) {
  return {blend(a.r, b.r, t), blend(a.g, b.g, t), blend(a.b, b.b, t), blend(a.a, b.a, t)};
}

float ClampAngle(float angle, float min, float max) {
  if (angle < -360.0f) angle += 360.0f;
  if (angle > 360.0f) angle -= 360.0f;
  return std::max(min, std::min(angle, max));  // no UB when a scene sets min above max
}

}  // namespace nm
