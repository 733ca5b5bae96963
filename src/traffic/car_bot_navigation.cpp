// The navigation half of the physics traffic driver: aiming at the waypoint, arrival in chain
// mode, slowing near speed limits, braking for obstacles in branch mode, and backing out when
// stuck.
#include <cmath>

#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "traffic/car_bot_script.h"
#include "traffic/way_point_script.h"

namespace nm {

namespace {
constexpr float kArrival = 5;      // m: a chain-mode car moves on within this of its waypoint
constexpr float kSlowing = 15;     // m: the speed limit applies within this
constexpr float kObstacle = 5;     // m: branch mode brakes for anything nearer ahead
constexpr uint32_t kIgnoreRaycastLayer = 2;
constexpr uint32_t kCameraVolumeLayer = 11;
constexpr uint32_t kCrashSensorLayer = 12;
// Every layer but "Ignore Raycast", the camera's volume and the crash-sound shells, which are no
// obstacles: the ray starts inside the car's own shell and would meet its front plate 2-4 m
// ahead, so the car would brake and back up on an empty road. Another car's body still counts.
constexpr uint32_t kDefaultRaycastLayers =
    ~((1u << kIgnoreRaycastLayer) | (1u << kCameraVolumeLayer) | (1u << kCrashSensorLayer));
}  // namespace

float carBotScript::now() const { return static_cast<float>(engine().clock().time()); }

void carBotScript::awake() {
  body_ = gameObject().getComponent<Rigidbody>();
  if (GameObject* c = COM.get())
    if (body_) body_->setCenterOfMass(c->localPosition());
  engine().setSleepTimeout(0);
  SetupWheelFrictionCurve();
  // Branch mode steers at this until the first "checkpoint" volume; it never goes away.
  currentWaypointObject = engine().createObject(gameObject().name() + " start target");
}

void carBotScript::fixedUpdate() {
  if (randomTargets)
    NavigateRandomWaypoint();
  else
    NavigateTowardsWaypoint();
  ShiftGears();
  CalculateStiffness();
  SetValuesToColliders();
}

void carBotScript::aimAt(Vec3 p) {
  GameObject& self = gameObject();
  p.y = self.position().y;
  RelativeWaypointPosition = self.inverseTransformPoint(p);
  const float len = glm::length(RelativeWaypointPosition);
  // Standing exactly on the target point leaves no direction to steer to: straight on.
  inputSteer = len > 0 ? RelativeWaypointPosition.x / len : 0.0f;
  inputTorque = std::abs(inputSteer) < 1 ? 0.5f : 0.0f;
}

bool carBotScript::speedLimitOf(GameObject& waypoint, float& speed) {
  const auto* w = waypoint.getComponent<wayPointScript>();
  if (!w) return false;
  speed = w->speed;
  return true;
}

void carBotScript::NavigateTowardsWaypoint() {
  if (target.empty()) return;
  const int n = static_cast<int>(target.size());
  if (currentWaypoint < 0 || currentWaypoint >= n) currentWaypoint = 0;
  if (!isRear)
    if (GameObject* t = target[currentWaypoint].get()) aimAt(t->position());
  const float len = glm::length(RelativeWaypointPosition);
  if (len < kArrival && ++currentWaypoint >= n) currentWaypoint = 0;
  float limit = 0;
  if (len < kSlowing)
    if (GameObject* t = target[currentWaypoint].get())
      if (speedLimitOf(*t, limit) && sqrvelz > limit) inputTorque = -1 / len;
  handleStuck();
}

void carBotScript::NavigateRandomWaypoint() {
  GameObject* t = currentWaypointObject.get();
  if (!t) {
    inputSteer = 0;
    inputTorque = 0.5f;
    return;
  }
  if (!isRear) {
    aimAt(t->position());
    const float len = glm::length(RelativeWaypointPosition);
    float limit = 0;
    if (len < kSlowing && speedLimitOf(*t, limit) && carSpeedKPH > limit) inputTorque = -1 / len;
  }
  GameObject& self = gameObject();
  RaycastHit hit;
  if (Physics::raycast(self.position(), self.forward(), kObstacle, hit, kDefaultRaycastLayers, QueryTriggers::Collide)) {
    const std::string& tag = hit.tag();
    if (hit.distance < kObstacle && tag != "visibleTrigger" && tag != "checkpoint") inputTorque = -1;
  }
  handleStuck();
}

void carBotScript::handleStuck() {
  const float t = now();
  if (!(sqrvelz < 1)) {
    stopTime = t;
    isStop = false;
  } else if (!isStop) {
    isStop = true;
    stopTime = t;
  } else if (t - stopTime > stopCount && !isRear) {
    inputTorque = -1;
    const float len = glm::length(RelativeWaypointPosition);
    inputSteer = len > 0 ? -RelativeWaypointPosition.x / len : 0.0f;
    isRear = true;
    rearTime = t;
  }
  if (isRear && t - rearTime > rearCount) {
    isRear = false;
    isStop = false;
  }
}

void carBotScript::onTriggerEnter(Collider& other) {
  GameObject& o = other.gameObject();
  if (!o.compareTag("checkpoint")) return;
  const auto* w = o.getComponent<wayPointScript>();
  if (!w) return;
  currentWaypointObject = w->nextTargets.empty() ? Ref<GameObject>() : w->nextTargets.front();
}

}  // namespace nm
