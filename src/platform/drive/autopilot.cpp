#include "platform/drive/autopilot.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/drive/car_controller.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"

namespace nm {

void Autopilot::onEnable() {
  if (auto* car = gameObject().getComponent<CarController>()) car->setInputSource(this);
}

void Autopilot::onDisable() {
  if (auto* car = gameObject().getComponent<CarController>(); car && car->inputSource() == this)
    car->setInputSource(nullptr);
}

void Autopilot::start() {
  const float x = gameObject().position().x - roadCenterX;
  float best = 1e9f;
  for (size_t i = 0; i < laneCenters.size(); ++i)
    if (std::abs(laneCenters[i] - x) < best) {
      best = std::abs(laneCenters[i] - x);
      lane_ = static_cast<int>(i);
    }
}

bool Autopilot::laneClear(const CarController& car, int lane, float range) const {
  const GameObject& me = car.gameObject();
  const Vec3 pos = me.position();
  const float x = roadCenterX + laneCenters[static_cast<size_t>(lane)];
  // Three rays along the lane: from beside the car (what is next to us) to far ahead.
  for (float back : {-6.0f, 0.0f}) {
    const Vec3 origin{x, pos.y + 0.7f, pos.z + back};
    RaycastHit hit;
    if (Physics::raycast(origin, Vec3(0, 0, 1), range - back, hit, Physics::kAllLayers, QueryTriggers::Ignore) &&
        hit.rigidbody && hit.rigidbody != car.body())
      return false;
  }
  return true;
}

DriveInput Autopilot::read(const CarController& car) {
  DriveInput in;
  if (laneCenters.empty()) return in;
  if (lane_ < 0) start();
  const float dt = engine().clock().fixedDeltaTime();
  cooldown_ = std::max(0.0f, cooldown_ - dt);
  const GameObject& me = car.gameObject();
  const Vec3 pos = me.position();
  const float speed = std::max(0.0f, car.forwardSpeed());
  const float range = std::max(minLookAhead, speed * lookAheadSeconds);

  // Traffic ahead in our lane?
  float wantKPH = targetSpeedKPH;
  blocked_ = false;
  RaycastHit hit;
  const Vec3 nose = pos + Vec3(0, 0.7f, 0) + me.forward() * 2.4f;
  const bool ahead = Physics::raycast(nose, Vec3(0, 0, 1), range, hit, Physics::kAllLayers, QueryTriggers::Ignore) &&
                     hit.rigidbody && hit.rigidbody != car.body();
  if (ahead) {
    const float theirSpeed = std::max(0.0f, hit.rigidbody->velocity().z);
    if (theirSpeed * 3.6f < targetSpeedKPH - 5.0f) {
      // Pass on the nearest clear lane, left first (like a driver on a highway).
      int chosen = -1;
      if (cooldown_ <= 0)
        for (int d : {-1, 1}) {
          const int l = lane_ + d;
          if (l >= 0 && l < static_cast<int>(laneCenters.size()) && laneClear(car, l, range)) {
            chosen = l;
            break;
          }
        }
      if (chosen >= 0) {
        lane_ = chosen;
        cooldown_ = laneChangeCooldown;
      } else {
        // Boxed in: follow at a safe gap.
        blocked_ = true;
        const float gap = hit.distance;
        const float safe = std::max(8.0f, speed * 1.2f);
        wantKPH = std::min(targetSpeedKPH, theirSpeed * 3.6f + (gap - safe) * 2.0f);
      }
    }
  }

  // Steering toward the lane centre: position error, heading error, sideways speed.
  const float tx = roadCenterX + laneCenters[static_cast<size_t>(lane_)];
  const Vec3 f = me.forward();
  const float heading = std::atan2(f.x, f.z);  // radians, positive toward +x
  float vx = 0;
  if (Rigidbody* b = car.body()) vx = b->velocity().x;
  const float speedScale = 1.0f / (1.0f + speed / 15.0f);
  const float steer = (tx - pos.x) * 0.22f * speedScale - heading * 2.2f - vx * 0.12f;
  in.steer = std::clamp(steer, -1.0f, 1.0f);

  const float err = wantKPH - car.speed();
  in.vertical = std::clamp(err * 0.08f, -1.0f, 1.0f);
  if (car.gear() < 0) in.vertical = 1;  // never reverse on its own
  return in;
}

}  // namespace nm
