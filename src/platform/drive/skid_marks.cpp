#include "platform/drive/skid_marks.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/drive/car_controller.h"
#include "platform/physics/wheel_collider.h"

namespace nm {

void SkidMarks::start() {
  car_ = gameObject().getComponent<CarController>();
  marks_.reserve(static_cast<size_t>(std::max(0, maxMarks)));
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
  Ref<GameObject>* slot = nullptr;
  const bool fresh = static_cast<int>(marks_.size()) < maxMarks;
  if (fresh) {
    slot = &marks_.emplace_back();
  } else {
    next_ %= marks_.size();
    slot = &marks_[next_++];
    mark = slot->get();
    if (mark) mark->setPositionAndRotation(at, rot);
  }
  if (!mark) {
    // A new slot, or one whose mark was removed (marks may expire on their own): a fresh mark.
    mark = engine().instantiate(*markPrefab, at, rot);
    if (!mark) {
      if (!warned_) logInfo("SkidMarks on \"" + gameObject().path() + "\": the mark template \"" + markPrefab.path + "\" cannot be built");
      warned_ = true;
      if (fresh) marks_.pop_back();
      return;
    }
    *slot = mark;
  }
  Vec3 s = mark->localScale();
  s.z = length;
  mark->setLocalScale(s);
}

}  // namespace nm
