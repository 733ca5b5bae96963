#include "showroom/mouse_orbit_improved.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"

namespace nm {

namespace {

// The "Ignore Raycast" layer, which rays skip unless asked.
constexpr uint32_t kDefaultRaycastLayers = ~(1u << 2);
// A pixel of finger travel counts like a pixel of pointer travel; a pinch that widens by
// 500 pixels zooms in as far as ten scroll notches.
constexpr float kTouchPerPixel = 0.1f;
constexpr float kPinchPerPixel = 0.002f;

}  // namespace

bool orbitHeld() {
  const Input& in = input();
  if (in.getMouseButton(1)) return true;
  for (const Touch& t : in.touches())
    if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) return true;
  return false;
}

float MouseOrbitImproved::ClampAngle(float angle, float min, float max) { return nm::ClampAngle(angle, min, max); }

void MouseOrbitImproved::start() {
  const Vec3 angles = gameObject().eulerAngles();
  x = angles.y;
  y = angles.x;
  if (Rigidbody* body = gameObject().getComponent<Rigidbody>()) body->freezeRotation = true;
}

void MouseOrbitImproved::lateUpdate() {
  GameObject* t = target.get();
  if (!t) return;
  const Input& in = input();
  float mx = in.getAxis("Mouse X"), my = in.getAxis("Mouse Y"), scroll = in.getAxis("Mouse ScrollWheel");
  const auto& touches = in.touches();
  if (touches.size() == 1) {
    // Screen y grows downward; dragging up should pitch like moving the pointer up.
    mx = touches[0].deltaPosition.x * kTouchPerPixel;
    my = -touches[0].deltaPosition.y * kTouchPerPixel;
    scroll = 0;
    pinch_ = 0;
  } else if (touches.size() >= 2) {
    const float spread = glm::length(touches[0].position - touches[1].position);
    mx = my = 0;
    scroll = pinch_ > 0 ? (spread - pinch_) * kPinchPerPixel : 0;
    pinch_ = spread;
  } else {
    pinch_ = 0;
  }

  x += mx * xSpeed * distance * 0.02f;
  y -= my * ySpeed * 0.02f;
  y = ClampAngle(y, yMinLimit, yMaxLimit);
  const Quat r = fromEuler(Vec3(y, x, 0));
  distance = std::clamp(distance - scroll * 5, distanceMin, distanceMax);

  const Vec3 from = t->position();
  RaycastHit hit;
  if (Physics::linecast(from, gameObject().position(), hit, kDefaultRaycastLayers)) distance -= hit.distance;

  gameObject().setRotation(r);
  gameObject().setPosition(r * Vec3(0, 0, -distance) + from);
}

}  // namespace nm
