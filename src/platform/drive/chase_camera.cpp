#include "platform/drive/chase_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/drive/car_controller.h"
#include "platform/physics/joints.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"

namespace nm {

void ChaseCamera::setTarget(CarController* car) { target = car; }

void ChaseCamera::start() {
  if (target) place(0, true);
}

void ChaseCamera::lateUpdate() {
  CarController* car = target.get();
  if (!car) return;
  const bool fresh = car != followed_;
  if (fresh) measureClock_ = 0;
  place(engine().clock().deltaTime(), fresh && snapOnNewTarget);
}

Vec2 ChaseCamera::measureReach(CarController& car) {
  GameObject& carObj = car.gameObject();
  Vec3 fwd = carObj.forward();
  fwd.y = 0;
  fwd = glm::length(fwd) < 1e-3f ? heading_ : glm::normalize(fwd);
  const Vec3 origin = carObj.position();
  // The car's own renderers and those of whatever hangs on its body (a coupled trailer), from the
  // world's joints rather than a walk of the scene.
  std::vector<MeshRenderer*>& renderers = reachRenderers_;
  renderers.clear();
  carObj.getComponentsInChildren(renderers);
  if (Rigidbody* body = car.body())
    for (Joint* j : PhysicsWorld::of(engine()).joints())
      if (j->isActiveAndEnabled() && j->connectedBody.get() == body && &j->gameObject() != &carObj)
        j->gameObject().getComponentsInChildren(renderers);
  float rear = 0, top = 0;
  for (MeshRenderer* r : renderers) {
    MeshFilter* f = r->enabled() ? r->filter() : nullptr;
    auto mesh = f ? f->mesh() : nullptr;
    if (!mesh || mesh->positions.empty()) continue;
    const Bounds& b = mesh->bounds();
    const Mat4 w = r->gameObject().localToWorld();
    for (int k = 0; k < 8; ++k) {
      const Vec3 corner = b.center + b.extents * Vec3(k & 1 ? 1 : -1, k & 2 ? 1 : -1, k & 4 ? 1 : -1);
      const Vec3 d = Vec3(w * Vec4(corner, 1)) - origin;
      rear = std::max(rear, -glm::dot(d, fwd));
      top = std::max(top, d.y);
    }
  }
  return {std::max(0.0f, rear - referenceRear), std::max(0.0f, top - referenceTop)};
}

void ChaseCamera::place(float dt, bool snap) {
  CarController* car = target.get();
  followed_ = car;
  GameObject& me = gameObject();
  GameObject& carObj = car->gameObject();
  const Vec3 carPos = carObj.position();

  // Follow the car's heading on the ground plane; when the car moves briskly, lean toward where
  // it is going so that a slide shows rather than hides.
  Vec3 fwd = carObj.forward();
  fwd.y = 0;
  if (glm::length(fwd) < 1e-3f) fwd = heading_;
  fwd = glm::normalize(fwd);
  if (Rigidbody* body = car->body()) {
    Vec3 v = body->velocity();
    v.y = 0;
    const float s = glm::length(v);
    if (s > 3.0f && glm::dot(v, fwd) > 0) fwd = glm::normalize(glm::mix(fwd, v / s, 0.35f));
  }
  const float headingBlend = snap ? 1.0f : 1.0f - std::exp(-rotationDamping * 0.6f * dt);
  heading_ = glm::normalize(glm::mix(heading_, fwd, headingBlend));

  // Back and up by what the target reaches past an ordinary car, measured a few times a second
  // (a trailer couples or lets go) and eased in.
  measureClock_ -= dt;
  if (snap || measureClock_ <= 0) {
    reach_ = frameBySize ? measureReach(*car) : Vec2(0);
    measureClock_ = 0.25f;
  }
  framedReach_ = snap ? reach_ : glm::mix(framedReach_, reach_, 1.0f - std::exp(-sizeDamping * dt));
  const float back = distance + framedReach_.x * sizePullBack + framedReach_.y * tallPullBack;
  const float up = height + framedReach_.y * tallRaise + framedReach_.x * sizeRaise;
  const float lookUp = lookHeight + framedReach_.y;

  // A little further back at speed, so speed reads without losing the car in the picture.
  const float speedFactor = std::clamp(car->speed() / std::max(1.0f, fovFullSpeedKPH), 0.0f, 1.0f);
  Vec3 want = carPos - heading_ * (back + speedPullBack * speedFactor) + Vec3(0, up, 0);
  // Never under the road: look down from above the wanted point.
  RaycastHit hit;
  const Vec3 from = want + Vec3(0, 20, 0);
  if (Physics::raycast(from, Vec3(0, -1, 0), 40.0f, hit) && !hit.rigidbody) {
    const float floorY = hit.point.y + groundClearance;
    if (want.y < floorY) want.y = floorY;
  }
  const float posBlend = snap ? 1.0f : 1.0f - std::exp(-positionDamping * dt);
  // The camera rides along with the car's own motion and damps only the change of where it
  // wants to be (turns, bumps): a plain damped follow would trail further behind the faster the
  // car goes.
  const Vec3 carried = snap ? want : me.position() + (carPos - lastCarPos_);
  lastCarPos_ = carPos;
  Vec3 pos = glm::mix(carried, want, posBlend);
  // Keep a floor under the damped position too: the damping may lag below it on a crest.
  if (pos.y < want.y - up * 0.5f) pos.y = want.y - up * 0.5f;
  me.setPosition(pos);

  const Vec3 look = carPos + heading_ * lookAhead + Vec3(0, lookUp, 0);
  const Quat wantRot = lookRotation(look - pos);
  const float rotBlend = snap ? 1.0f : 1.0f - std::exp(-rotationDamping * dt);
  me.setRotation(glm::slerp(me.rotation(), wantRot, rotBlend));

  if (Camera* cam = me.getComponent<Camera>()) {
    const float t = std::clamp(car->speed() / std::max(1.0f, fovFullSpeedKPH), 0.0f, 1.0f);
    const float fov = baseFieldOfView + (maxFieldOfView - baseFieldOfView) * t * t * (3 - 2 * t);
    cam->fieldOfView = snap ? fov : cam->fieldOfView + (fov - cam->fieldOfView) * (1.0f - std::exp(-3.0f * dt));
  }
}

}  // namespace nm
