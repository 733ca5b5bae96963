#include "platform/drive/autopilot.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/drive/car_controller.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"

namespace nm {

namespace {
constexpr float kG = 9.81f;
constexpr float kRayHeight = 0.6f;  // above the car's origin: bumper height
constexpr float kCarHalfLength = 2.4f;
}  // namespace

void Autopilot::attach() {
  if (auto* car = gameObject().getComponent<CarController>()) car->setInputSource(this);
}

void Autopilot::onEnable() { attach(); }

void Autopilot::onDisable() {
  if (auto* car = gameObject().getComponent<CarController>(); car && car->inputSource() == this)
    car->setInputSource(nullptr);
}

void Autopilot::start() {
  attach();
  const float x = gameObject().position().x - roadCenterX;
  float best = 1e9f;
  for (size_t i = 0; i < laneCenters.size(); ++i)
    if (std::abs(laneCenters[i] - x) < best) {
      best = std::abs(laneCenters[i] - x);
      lane_ = static_cast<int>(i);
    }
}

bool Autopilot::castAhead(const CarController& car, float x, float fromZ, float range, float& distance,
                          Collider** what) const {
  const Vec3 origin{x, car.gameObject().position().y + kRayHeight, fromZ};
  RaycastHit hit;
  if (!Physics::raycast(origin, Vec3(0, 0, 1), range, hit, Physics::kAllLayers, QueryTriggers::Ignore)) return false;
  if (hit.rigidbody && hit.rigidbody == car.body()) return false;
  if (std::abs(hit.normal.y) > 0.7f) return false;  // the road rising ahead, not something on it
  distance = hit.distance;
  if (what) *what = hit.collider;
  return true;
}

bool Autopilot::laneClear(const CarController& car, int lane, float range) const {
  const float x = roadCenterX + laneCenters[static_cast<size_t>(lane)];
  const float z = car.gameObject().position().z;
  // From well behind the car (what is beside us) to far ahead, at the lane's centre and edges.
  float d;
  for (float dx : {-0.8f, 0.0f, 0.8f})
    if (castAhead(car, x + dx, z - 8.0f, range + 8.0f, d, nullptr)) return false;
  return true;
}

DriveInput Autopilot::read(const CarController& car) {
  DriveInput in;
  if (laneCenters.empty()) return in;
  if (lane_ < 0 || lane_ >= static_cast<int>(laneCenters.size())) start();
  const float dt = engine().clock().fixedDeltaTime();
  cooldown_ = std::max(0.0f, cooldown_ - dt);
  const GameObject& me = car.gameObject();
  const Vec3 pos = me.position();
  const Vec3 vel = car.body() ? car.body()->velocity() : Vec3(0);
  const float speed = std::max(0.0f, vel.z);
  const float range = std::max(minLookAhead, speed * lookAheadSeconds);

  // What is ahead in our lane, and how fast it goes (from how fast the gap closes).
  float wantKPH = targetSpeedKPH;
  blocked_ = false;
  float gap = -1;
  Collider* ahead = nullptr;
  const bool seen = castAhead(car, pos.x, pos.z + kCarHalfLength, range, gap, &ahead);
  if (!seen) {
    gap_ = -1;
    lastAhead_ = nullptr;
  } else {
    if (ahead == lastAhead_ && gap_ >= 0) {
      const float theirs = speed + (gap - gap_) / dt;
      aheadKPH_ += (std::max(0.0f, theirs) * 3.6f - aheadKPH_) * 0.15f;
    } else {
      aheadKPH_ = speed * 3.6f;  // first sight: assume it keeps our pace until measured
    }
    gap_ = gap;
    lastAhead_ = ahead;
  }

  if (seen && aheadKPH_ < targetSpeedKPH - 5.0f) {
    // Pass on the nearest clear lane, the left one first, as on a highway.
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
      // Boxed in: follow at a safe gap, slower still when closer than that.
      blocked_ = true;
      const float safe = std::max(8.0f, speed * followSeconds);
      wantKPH = std::min(targetSpeedKPH, aheadKPH_ + (gap - safe) * 1.5f);
    }
  }

  // Steering: ask for a sideways acceleration that brings the car onto the lane's centre with
  // little overshoot; full steering input asks for the car's grip.
  const float tx = roadCenterX + laneCenters[static_cast<size_t>(lane_)];
  const float offset = std::clamp(tx - pos.x, -3.5f, 3.5f);
  const float lateral = 1.1f * offset - 2.1f * vel.x;
  in.steer = std::clamp(lateral / (std::max(0.3f, car.steerGripG) * kG), -1.0f, 1.0f);

  const float err = wantKPH - car.speed();
  in.vertical = std::clamp(err * 0.1f, -1.0f, 1.0f);
  if (seen && gap < 6.0f) in.vertical = -1;  // about to touch it
  if (speed < 1.0f && in.vertical < 0) {
    // Stopped: hold still rather than let the gearbox take the brake pedal for reverse.
    in.vertical = 0;
    in.handbrake = 1;
  }
  if (car.gear() < 0) in.vertical = 1;  // never reverse on its own
  return in;
}

}  // namespace nm
