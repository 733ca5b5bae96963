/*
 * Turns wheel slip into strips on the road and recycles those strips through a pool. In
 * fixedUpdate a sliding wheel's contact points go to lay, which gets a slot from takeSlot, poses
 * the strip there and dresses it through setFade; update then ages the showing strips and parks
 * the expired ones. A slot number indexes marks_, looks_, laidAt_, fadeStep_, laid_ and showingAt_
 * alike, and makeStrip grows these together. waiting_ and showing_ hold slot numbers, so a slot
 * keeps its number until onDestroy clears the pool.
 */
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

// The slot must still hold this very object: once makeStrip has put another strip there, or
// onDestroy has emptied marks_, the answer is false. Handing back a strip that is already parked
// answers true and changes nothing.
bool SkidMarkSlot::giveBack() {
  SkidMarks* pool = pool_.get();
  if (!pool || index_ >= pool->marks_.size() || pool->marks_[index_].get() != &gameObject()) return false;
  pool->park(index_);
  return true;
}

void SkidMarks::start() {
  car_ = gameObject().getComponent<CarController>();
  // A negative maxMarks is raised to 0 before the cast, which would otherwise turn it into a huge
  // size. Reserving up front keeps the pool from reallocating while it fills during play.
  const size_t n = static_cast<size_t>(std::max(0, maxMarks));
  marks_.reserve(n);
  looks_.reserve(n);
  laidAt_.reserve(n);
  fadeStep_.reserve(n);
  waiting_.reserve(n);
  laid_.reserve(n);
  showing_.reserve(n);
  showingAt_.reserve(n);
}

void SkidMarks::onDestroy() {
  // Strips waiting in the pool would never be laid again; showing ones stay on the road and
  // fade or expire as they would have.
  Engine* e = gameObject().engine();
  for (size_t i = 0; e && i < marks_.size(); ++i)
    if (fadeStep_[i] == kParked)
      if (GameObject* mark = marks_[i].get()) e->destroy(mark);
  // With marks_ empty, a late giveBack from a strip left on the road fails its index check, even
  // if its reference to the pool still resolves.
  marks_.clear();
  looks_.clear();
  laidAt_.clear();
  fadeStep_.clear();
  waiting_.clear();
  laid_.clear();
  showing_.clear();
  showingAt_.clear();
  laidStrips_ = 0;
}

// Asks the objects rather than counting showing_, so a strip that something else switched off is
// not counted.
int SkidMarks::visibleMarks() const {
  int n = 0;
  for (size_t i = 0; i < marks_.size(); ++i)
    if (marks_[i] && marks_[i]->activeSelf()) ++n;
  return n;
}

// With 6 steps the alpha factors run 1, 5/6, 4/6 down to 1/6; zero is not among them because
// update parks the strip instead. A template without a renderer or material leaves fades_ empty,
// and update then does nothing, so its strips do not fade.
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

void SkidMarks::park(size_t index) {
  if (fadeStep_[index] == kParked) return;
  // Marked first, so that a nested call through giveBack while the strip is being switched off
  // returns at once and cannot queue the slot twice.
  fadeStep_[index] = kParked;
  // Removes from showing_ in constant time by moving the last entry into the gap. With showing_
  // {4, 7, 9}, parking 4 gives {9, 7} and showingAt_[9] becomes 0. Writing kNowhere comes last
  // because the parked slot may itself be the last entry.
  if (const uint32_t at = showingAt_[index]; at != kNowhere) {
    showing_[at] = showing_.back();
    showingAt_[showing_[at]] = at;
    showing_.pop_back();
    showingAt_[index] = kNowhere;
  }
  if (GameObject* mark = marks_[index].get()) mark->setActive(false);
  waiting_.push_back(static_cast<uint32_t>(index));
}

void SkidMarks::setFade(size_t index, int step) {
  if (fadeStep_[index] == step) return;
  fadeStep_[index] = step;
  GameObject* mark = marks_[index].get();
  if (!mark) return;
  // Done before the renderer is checked, so a strip without a renderer or fades is still switched
  // on.
  if (!mark->activeSelf()) mark->setActive(true);
  MeshRenderer* r = looks_[index];
  if (!r || step >= static_cast<int>(fades_.size()) || r->materials.empty()) return;
  // In place: the renderer keeps its one material slot, and wearing a shared fade allocates
  // nothing.
  r->materials.resize(1);
  r->materials[0].path.clear();
  r->materials[0].ptr = fades_[static_cast<size_t>(step)];
}

void SkidMarks::update() {
  if (!(fadeSeconds > 0) || fades_.empty()) return;
  const float now = engine().clock().time();
  // Downwards: parking one moves the last (already seen) into its place.
  for (size_t k = showing_.size(); k-- > 0;) {
    // With fadeSeconds 12 a step lasts 2 seconds: a strip laid 5 seconds ago has age 0.417, times
    // 6 is 2.5, so it wears step 2. Ages below 1 give steps 0 to 5, which stay inside fades_.
    const size_t i = showing_[k];
    const float age = (now - laidAt_[i]) / fadeSeconds;
    if (age >= 1)
      park(i);
    else
      setFade(i, static_cast<int>(age * kFadeSteps));
  }
}

void SkidMarks::fixedUpdate() {
  if (!car_ || !markPrefab || maxMarks <= 0) return;
  // Once a build has failed, warned_ stops this filling for good; laying may still try to build.
  if (static_cast<int>(marks_.size()) < maxMarks && !warned_ && std::abs(car_->speed()) > kFillAboveKPH) {
    // Made ahead, out of sight under the car, and parked at once: never drawn, never started.
    const size_t slot = marks_.size();
    if (makeStrip(slot, gameObject().position(), Quat(1, 0, 0, 0))) park(slot);
  }
  for (int i = 0; i < 4; ++i) {
    WheelCollider* w = car_->wheel(i);
    WheelHit hit;
    const bool slide = w && w->GetGroundHit(hit) &&
                       std::max(std::abs(hit.forwardSlip), std::abs(hit.sidewaysSlip)) > slipThreshold;
    // One step without slip or ground contact ends the track, so the next slide starts from a new
    // point instead of being joined to the old one.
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
    // The first sliding step just stores a point. Moving 0.4 m per step with a spacing of 0.6, the
    // second step lays nothing and the third lays one strip of 0.8 m.
    if (glm::distance(p, last_[i]) >= markSpacing) {
      lay(last_[i], p, hit.normal);
      last_[i] = p;
    }
  }
}

// Slot may be at most marks_.size(), which appends a new place; a smaller one replaces the strip
// held there. On failure the pool is left unchanged.
bool SkidMarks::makeStrip(size_t slot, Vec3 at, Quat rot) {
  GameObject* mark = engine().instantiate(*markPrefab, at, rot);
  if (!mark) {
    if (!warned_) logInfo("SkidMarks on \"" + gameObject().path() + "\": the mark template \"" + markPrefab.path + "\" cannot be built");
    warned_ = true;
    return false;
  }
  auto& owner = mark->addComponent<SkidMarkSlot>();
  owner.pool_ = this;
  owner.index_ = static_cast<uint32_t>(slot);
  if (fades_.empty()) makeFades(*mark);
  if (slot == marks_.size()) {
    marks_.emplace_back();
    looks_.push_back(nullptr);
    laidAt_.push_back(0);
    fadeStep_.push_back(kUndressed);
    laid_.push_back(false);
    showingAt_.push_back(kNowhere);
  }
  marks_[slot] = mark;
  looks_[slot] = mark->getComponent<MeshRenderer>();
  fadeStep_[slot] = kUndressed;
  // The strip being replaced is gone, so it leaves the count; lay counts the new one when it is
  // put down.
  if (laid_[slot]) --laidStrips_;
  laid_[slot] = false;
  return true;
}

bool SkidMarks::takeSlot(size_t& slot, Vec3 at, Quat rot) {
  bool found = false;
  while (!waiting_.empty() && !found) {
    slot = waiting_.back();
    waiting_.pop_back();
    // An entry counts only while its slot is still parked; others are dropped from the list by the
    // pop above.
    found = slot < marks_.size() && fadeStep_[slot] == kParked;
  }
  if (!found && static_cast<int>(marks_.size()) < maxMarks) {
    slot = marks_.size();
    return makeStrip(slot, at, rot);
  }
  if (!found) {
    // A full pool with every strip showing: the oldest one moves.
    float oldest = 0;
    for (const uint32_t i : showing_)
      if (!found || laidAt_[i] < oldest) {
        slot = i;
        oldest = laidAt_[i];
        found = true;
      }
    if (!found) return false;
  }
  GameObject* mark = marks_[slot].get();
  if (!mark) {
    // Removed by someone else: a fresh strip takes its place.
    if (makeStrip(slot, at, rot)) return true;
    // Tried again when laying next.
    if (fadeStep_[slot] == kParked)
      waiting_.push_back(static_cast<uint32_t>(slot));
    else
      park(slot);
    return false;
  }
  mark->setPositionAndRotation(at, rot);
  // Switching a parked strip on again tells its lifetime it has been laid anew.
  if (!mark->activeSelf()) mark->setActive(true);
  return true;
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
  // Derived again from f and right, so the three axes are perpendicular even when the normal is
  // not square to the track. For f (0,0,1) and normal (0,1,0), right is (1,0,0) and up is (0,1,0).
  const Vec3 up = glm::cross(f, right);
  const Quat rot = glm::quat_cast(glm::mat3(right, up, f));
  const Vec3 at = (from + to) * 0.5f;

  size_t slot = 0;
  if (!takeSlot(slot, at, rot)) return;
  GameObject* mark = marks_[slot].get();
  if (!laid_[slot]) {
    laid_[slot] = true;
    ++laidStrips_;
  }
  laidAt_[slot] = engine().clock().time();
  // A strip moved from its old place is already listed in showing_ and must not be added twice.
  if (showingAt_[slot] == kNowhere) {
    showingAt_[slot] = static_cast<uint32_t>(showing_.size());
    showing_.push_back(static_cast<uint32_t>(slot));
  }
  if (fadeStep_[slot] == kParked) fadeStep_[slot] = kUndressed;
  setFade(slot, 0);
  Vec3 s = mark->localScale();
  // Replaces z instead of multiplying it, so a reused strip does not carry over the length of its
  // last mark.
  s.z = length;
  mark->setLocalScale(s);
}

}  // namespace nm
