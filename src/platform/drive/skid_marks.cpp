#include "platform/drive/skid_marks.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/drive/car_controller.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"

namespace nm {

void SkidMarks::start() {
  car_ = gameObject().getComponent<CarController>();
  const size_t n = static_cast<size_t>(std::max(0, maxMarks));
  marks_.reserve(n);
  laidAt_.reserve(n);
  fadeStep_.reserve(n);
}

int SkidMarks::visibleMarks() const {
  int n = 0;
  for (size_t i = 0; i < marks_.size(); ++i)
    if (marks_[i] && marks_[i]->activeSelf()) ++n;
  return n;
}

void SkidMarks::makeFades(GameObject& mark) {
  auto* r = mark.getComponent<MeshRenderer>();
  Material* base = r ? r->material(0) : nullptr;
  if (!base) return;
  const Color c = base->getColor("_Color");
  for (int step = 0; step < kFadeSteps; ++step) {
    auto m = base->clone();
    m->setColor("_Color", {c.r, c.g, c.b, c.a * (1.0f - static_cast<float>(step) / kFadeSteps)});
    fades_.push_back(std::move(m));
  }
}

void SkidMarks::setFade(size_t index, int step) {
  if (fadeStep_[index] == step) return;
  fadeStep_[index] = step;
  GameObject* mark = marks_[index].get();
  if (!mark) return;
  if (step < 0) {
    mark->setActive(false);
    return;
  }
  if (!mark->activeSelf()) mark->setActive(true);
  if (auto* r = mark->getComponent<MeshRenderer>(); r && step < static_cast<int>(fades_.size())) r->setMaterial(fades_[static_cast<size_t>(step)]);
}

void SkidMarks::update() {
  if (!(fadeSeconds > 0) || fades_.empty()) return;
  const float now = engine().clock().time();
  for (size_t i = 0; i < marks_.size(); ++i) {
    const float age = (now - laidAt_[i]) / fadeSeconds;
    setFade(i, age >= 1 ? -1 : static_cast<int>(age * kFadeSteps));
  }
}

void SkidMarks::fixedUpdate() {
  if (!car_ || !markPrefab || maxMarks <= 0) return;
  for (int i = 0; i < 4; ++i) {
    WheelCollider* w = car_->wheel(i);
    WheelHit hit;
    const bool slide = w && w->GetGroundHit(hit) &&
                       std::max(std::abs(hit.forwardSlip), std::abs(hit.sidewaysSlip)) > slipThreshold;
    if (!slide) {
      sliding_[i] = false;
      continue;
    }
    const Vec3 p = hit.point + hit.normal * lift;
    if (!sliding_[i]) {
      sliding_[i] = true;
      last_[i] = p;
      continue;
    }
    if (glm::distance(p, last_[i]) >= markSpacing) {
      lay(last_[i], p, hit.normal);
      last_[i] = p;
    }
  }
}

void SkidMarks::lay(Vec3 from, Vec3 to, Vec3 normal) {
  const Vec3 along = to - from;
  const float length = glm::length(along);
  if (length < 1e-3f) return;
  // Lying on the ground, pointing along the track.
  const Vec3 f = along / length;
  Vec3 right = glm::cross(normal, f);
  if (glm::length(right) < 1e-4f) return;
  right = glm::normalize(right);
  const Vec3 up = glm::cross(f, right);
  const Quat rot = glm::quat_cast(glm::mat3(right, up, f));
  const Vec3 at = (from + to) * 0.5f;

  GameObject* mark = nullptr;
  size_t slot = 0;
  const bool fresh = static_cast<int>(marks_.size()) < maxMarks;
  if (fresh) {
    slot = marks_.size();
  } else {
    next_ %= marks_.size();
    slot = next_++;
    mark = marks_[slot].get();
    if (mark) mark->setPositionAndRotation(at, rot);
  }
  if (!mark) {
    // A new slot, or one whose mark was removed (marks may expire on their own): a fresh mark.
    mark = engine().instantiate(*markPrefab, at, rot);
    if (!mark) {
      if (!warned_) logInfo("SkidMarks on \"" + gameObject().path() + "\": the mark template \"" + markPrefab.path + "\" cannot be built");
      warned_ = true;
      return;
    }
    if (fades_.empty()) makeFades(*mark);
    if (fresh) {
      marks_.push_back(mark);
      laidAt_.push_back(0);
      fadeStep_.push_back(-2);  // not yet dressed
    } else {
      marks_[slot] = mark;
      fadeStep_[slot] = -2;
    }
  }
  laidAt_[slot] = engine().clock().time();
  setFade(slot, 0);
  Vec3 s = mark->localScale();
  s.z = length;
  mark->setLocalScale(s);
}

}  // namespace nm
