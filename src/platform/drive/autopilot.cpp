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
constexpr float kOncomingKPH = 10;  // traffic ahead closing faster than our own speed by this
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

float Autopilot::laneFree(const CarController& car, int lane, float range, float atLeast) const {
  const float x = roadCenterX + laneCenters[static_cast<size_t>(lane)];
  const float z = car.gameObject().position().z;
  // From well behind the car (what is beside us) to far ahead, at the lane's centre and edges;
  // the centre first, where a car in that lane is surely seen.
  constexpr float kBehind = 8.0f;
  float free = range;
  float d;
  for (float dx : {0.0f, -0.8f, 0.8f}) {
    if (castAhead(car, x + dx, z - kBehind, range + kBehind, d, nullptr))
      free = std::min(free, std::max(0.0f, d - kBehind - kCarHalfLength));
    if (free < atLeast) break;
  }
  return free;
}

bool Autopilot::laneClear(const CarController& car, int lane, float range) const {
  return laneFree(car, lane, range, range) >= range;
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
  // Oncoming traffic closes at both speeds: it is looked for further ahead.
  const float look = oncomingOnTheLeft ? 1.5f * range : range;
  const bool seen = castAhead(car, pos.x, pos.z + kCarHalfLength, look, gap, &ahead);
  if (!seen) {
    gap_ = -1;
    lastAhead_ = nullptr;
  } else {
    if (ahead == lastAhead_ && gap_ >= 0) {
      // Negative for oncoming traffic: the second sight measures it, later ones smooth it.
      const float theirs = speed + (gap - gap_) / dt;
      aheadKPH_ = sight_++ == 1 ? theirs * 3.6f : aheadKPH_ + (theirs * 3.6f - aheadKPH_) * 0.15f;
    } else {
      aheadKPH_ = speed * 3.6f;  // first sight: assume it keeps our pace until measured
      sight_ = 1;
    }
    gap_ = gap;
    lastAhead_ = ahead;
  }

  // Oncoming, and in the lane we keep to (not one we are already leaving).
  const float laneX = roadCenterX + laneCenters[static_cast<size_t>(lane_)];
  const bool oncoming = seen && aheadKPH_ < -kOncomingKPH && std::abs(pos.x - laneX) < 1.0f;
  const bool near = seen && gap <= range;
  const int lanes = static_cast<int>(laneCenters.size());
  const bool leftHalf = oncomingOnTheLeft && laneCenters[static_cast<size_t>(lane_)] < 0;
  if (!seen && leftHalf && cooldown_ <= 0 && lane_ + 1 < lanes && laneClear(car, lane_ + 1, range)) {
    // Back to our own side of a two-way road once the way there is clear.
    lane_ = lane_ + 1;
    cooldown_ = laneChangeCooldown;
  } else if ((near || oncoming) && sight_ > 1 && aheadKPH_ < targetSpeedKPH - 5.0f) {
    // Oncoming: out of its way at once, to the lane with the most room (our own side first).
    // Slower traffic: a lane with clearly more room ahead than ours, the left one first unless
    // we are on the left half of the road.
    int chosen = -1;
    const bool rightFirst = oncoming || leftHalf;
    float best = oncoming ? 10.0f : std::min(range, std::max(gap + 15.0f, 30.0f));
    if (cooldown_ <= 0 || oncoming)
      for (int d : {rightFirst ? 1 : -1, rightFirst ? -1 : 1}) {
        const int l = lane_ + d;
        if (l < 0 || l >= lanes) continue;
        // Only a lane with at least `best` metres can be chosen.
        const float free = laneFree(car, l, range, best);
        if (free > best || (!oncoming && free >= best && chosen < 0)) {
          chosen = l;
          best = free;
        }
      }
    if (chosen >= 0) {
      lane_ = chosen;
      cooldown_ = laneChangeCooldown;
    } else {
      // Boxed in: follow at a safe gap, slower still when closer than that.
      blocked_ = true;
      const float safe = std::max(8.0f, speed * followSeconds);
      wantKPH = std::min(targetSpeedKPH, std::max(0.0f, aheadKPH_) + (gap - safe) * 1.5f);
    }
  }

  // Steering: ask for a sideways acceleration that brings the car onto the lane's centre with
  // little overshoot; full steering input asks for the car's grip.
  const float tx = roadCenterX + laneCenters[static_cast<size_t>(lane_)];  // lane_ may have changed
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
