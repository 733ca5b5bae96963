#include "platform/drive/mobile_controls.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <imgui.h>

#include "platform/core/engine.h"
#include "platform/drive/car_controller.h"
#include "platform/input/input.h"
#include "platform/ui/draw.h"
#include "platform/ui/gui_pass.h"

namespace nm {

namespace {
DriveInput current;

struct Pointer {
  int64_t id;  // -1 the mouse, else a touch id
  Vec2 pos;
  bool began;
};

// Pointers that are down now and whose press the controls saw begin: the mouse's left button
// and every touch. A press that began elsewhere (on an ad's screen, on a pause panel) is not the
// controls' to take, even when it is held on over a pedal afterwards. At most a handful.
int pointersDown(const Input& in, bool& mouseOwned, std::vector<int64_t>& touchesOwned, Pointer (&out)[8]) {
  int n = 0;
  if (in.getMouseButtonDown(0)) mouseOwned = true;
  if (!in.getMouseButton(0)) mouseOwned = false;
  if (mouseOwned) out[n++] = {-1, in.mousePosition(), in.getMouseButtonDown(0)};
  for (const Touch& t : in.touches()) {
    const auto owned = std::find(touchesOwned.begin(), touchesOwned.end(), t.id);
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
      if (owned != touchesOwned.end()) touchesOwned.erase(owned);
      continue;
    }
    if (t.phase == TouchPhase::Began && owned == touchesOwned.end() && touchesOwned.size() < 8) touchesOwned.push_back(t.id);
    if (n < 8 && (t.phase == TouchPhase::Began || owned != touchesOwned.end()))
      out[n++] = {t.id, t.position, t.phase == TouchPhase::Began};
  }
  return n;
}

bool held(const Rect& r, const Pointer* p, int n) {
  for (int i = 0; i < n; ++i)
    if (r.contains(p[i].pos)) return true;
  return false;
}

// Degrees clockwise from straight up, as a wheel turns on screen (y down).
float angleAround(Vec2 centre, Vec2 p) { return std::atan2(p.x - centre.x, centre.y - p.y) * kRadToDeg; }

void pad(ImDrawList* dl, const Rect& r, const char* text, bool down, Color tint) {
  const Color fill = down ? Color{tint.r, tint.g, tint.b, 0.75f} : Color{0.05f, 0.06f, 0.08f, 0.45f};
  ui::drawRect(dl, r, ui::toImColor(fill), r.height * 0.22f);
  dl->AddRect({r.x, r.y}, {r.x + r.width, r.y + r.height}, ui::toImColor({1, 1, 1, down ? 0.9f : 0.5f}),
              r.height * 0.22f, 0, 2.0f);
  ui::TextStyle s;
  s.pixelSize = std::max(14.0f, std::min(r.width, r.height) * 0.32f);
  s.alignment = ui::TextAnchor::MiddleCenter;
  s.wrap = false;
  ui::drawText(dl, r, text, s);
}
}  // namespace

DriveInput MobileControls::state() { return current; }
void MobileControls::setState(const DriveInput& s) { current = s; }

MobileControls::Layout MobileControls::layout(Vec2 screen) {
  Layout l;
  const float unit = std::clamp(std::min(screen.x, screen.y) * 0.17f, 48.0f, 170.0f);
  const float margin = unit * 0.3f;
  const float bottom = screen.y - margin;
  l.gas = {screen.x - margin - unit, bottom - unit * 1.6f, unit, unit * 1.6f};
  l.brake = {l.gas.x - margin - unit, bottom - unit, unit, unit};
  l.handbrake = {l.brake.x, l.brake.y - margin - unit * 0.6f, unit, unit * 0.6f};
  l.left = {margin, bottom - unit, unit * 1.1f, unit};
  l.right = {margin * 2 + unit * 1.1f, bottom - unit, unit * 1.1f, unit};
  l.wheelRadius = unit * 1.0f;
  l.wheelCentre = {margin + l.wheelRadius, bottom - l.wheelRadius};
  l.tiltGauge = {margin, bottom - unit * 0.3f, unit * 2.4f, unit * 0.3f};
  return l;
}

void MobileControls::onDisable() {
  current = DriveInput{};
  wheelPointer_ = kNoPointer;
  mouseOwned_ = false;
  touchesOwned_.clear();
}

void MobileControls::start() {
  if (startMode >= 0 && startMode <= 2) CarController::mobileInputMode = startMode;
}

bool MobileControls::shown() {
  if (!visible) return false;
  // Nothing to drive: a paused game (its panel is up) or a car that takes no input (dead).
  if (engine().clock().timeScale() == 0) return false;
  if (!car_) car_ = engine().findComponent<CarController>();
  return car_ && car_->controlEnabled;
}

void MobileControls::update() {
  showing_ = shown();
  if (!showing_) {
    current = DriveInput{};
    wheelPointer_ = kNoPointer;
    mouseOwned_ = false;
    touchesOwned_.clear();
    return;
  }
  const Input& in = input();
  const Layout l = layout({static_cast<float>(engine().screenWidth()), static_cast<float>(engine().screenHeight())});
  Pointer p[8];
  const int n = pointersDown(in, mouseOwned_, touchesOwned_, p);

  DriveInput wish;
  down_[0] = held(l.gas, p, n);
  down_[1] = held(l.brake, p, n);
  down_[2] = held(l.handbrake, p, n);
  wish.vertical = (down_[0] ? 1.0f : 0.0f) - (down_[1] ? 1.0f : 0.0f);
  wish.handbrake = down_[2] ? 1.0f : 0.0f;
  down_[3] = down_[4] = false;

  const int mode = CarController::mobileInputMode;
  if (mode == 1) {
    // Leaning the device to the right steers right, from nothing at the dead zone to full lock at
    // tiltFullLockDegrees.
    const float fullDeg = std::clamp(tiltFullLockDegrees, 1.0f, 89.0f);
    const float deadDeg = std::clamp(tiltDeadZoneDegrees, 0.0f, fullDeg - 0.5f);
    const float roll = std::asin(std::clamp(in.acceleration().x, -1.0f, 1.0f)) * kRadToDeg;
    const float past = std::max(0.0f, std::abs(roll) - deadDeg) / (fullDeg - deadDeg);
    wish.steer = std::copysign(std::min(1.0f, past), roll);
  } else if (mode == 2) {
    const Pointer* grip = nullptr;
    for (int i = 0; i < n; ++i)
      if (p[i].id == wheelPointer_) grip = &p[i];
    if (!grip) {
      wheelPointer_ = kNoPointer;
      // A new touch on the wheel (or near its rim) takes hold of it.
      for (int i = 0; i < n && !grip; ++i)
        if (p[i].began && glm::distance(p[i].pos, l.wheelCentre) < l.wheelRadius * 1.25f) {
          grip = &p[i];
          wheelPointer_ = p[i].id;
          grabAngle_ = angleAround(l.wheelCentre, p[i].pos);
        }
    }
    const float half = std::max(1.0f, wheelSteerDegrees * 0.5f);
    if (grip) {
      // The wheel turns as far as the pointer goes round its centre, wherever the pointer is.
      if (glm::distance(grip->pos, l.wheelCentre) > l.wheelRadius * 0.15f) {
        const float a = angleAround(l.wheelCentre, grip->pos);
        float d = a - grabAngle_;
        if (d > 180) d -= 360;
        if (d < -180) d += 360;
        wheelAngle_ = std::clamp(wheelAngle_ + d, -half, half);
        grabAngle_ = a;
      }
    } else {
      // Let go: the wheel springs back to the centre.
      const float back = 600.0f * engine().clock().unscaledDeltaTime();
      wheelAngle_ = std::abs(wheelAngle_) <= back ? 0.0f : wheelAngle_ - std::copysign(back, wheelAngle_);
    }
    wish.steer = std::clamp(wheelAngle_ / half, -1.0f, 1.0f);
  } else {
    down_[3] = held(l.left, p, n);
    down_[4] = held(l.right, p, n);
    wish.steer = (down_[4] ? 1.0f : 0.0f) - (down_[3] ? 1.0f : 0.0f);
  }
  if (mode != 2) wheelPointer_ = kNoPointer;
  current = wish;
}

void MobileControls::onGUI() {
  const ui::GuiPass* pass = ui::GuiPass::active();
  if (!showing_ || !ImGui::GetCurrentContext() || !pass || !pass->drawList()) return;  // no picture to draw in
  const Layout l = layout({static_cast<float>(engine().screenWidth()), static_cast<float>(engine().screenHeight())});
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  pad(dl, l.gas, "GAS", down_[0], {0.2f, 0.8f, 0.3f, 1});
  pad(dl, l.brake, "BRAKE", down_[1], {0.9f, 0.25f, 0.2f, 1});
  pad(dl, l.handbrake, "HAND", down_[2], {0.95f, 0.7f, 0.1f, 1});
  const int mode = CarController::mobileInputMode;
  if (mode == 1) {
    const Rect& bar = l.tiltGauge;
    ui::drawRect(dl, bar, ui::toImColor({0.05f, 0.06f, 0.08f, 0.45f}), bar.height * 0.5f);
    const float x = bar.x + bar.width * (0.5f + 0.5f * current.steer);
    dl->AddCircleFilled({x, bar.y + bar.height * 0.5f}, bar.height * 0.8f, ui::toImColor({0.3f, 0.6f, 1, 0.9f}));
  } else if (mode == 2) {
    const Vec2 c = l.wheelCentre;
    const float r = l.wheelRadius;
    const bool gripped = wheelPointer_ != kNoPointer;
    const unsigned rim = ui::toImColor({1, 1, 1, gripped ? 0.9f : 0.6f});
    dl->AddCircleFilled({c.x, c.y}, r, ui::toImColor({0.05f, 0.06f, 0.08f, 0.4f}), 48);
    dl->AddCircle({c.x, c.y}, r * 0.93f, rim, 48, r * 0.14f);
    for (int spoke = 0; spoke < 3; ++spoke) {
      const float a = (wheelAngle_ + 90.0f + static_cast<float>(spoke) * 120.0f) * kDegToRad;
      dl->AddLine({c.x, c.y}, {c.x + std::cos(a) * r * 0.9f, c.y + std::sin(a) * r * 0.9f}, rim, r * 0.1f);
    }
    const float top = (wheelAngle_ - 90.0f) * kDegToRad;
    dl->AddCircleFilled({c.x + std::cos(top) * r * 0.93f, c.y + std::sin(top) * r * 0.93f}, r * 0.12f,
                        ui::toImColor({0.95f, 0.3f, 0.2f, 1}));
  } else {
    pad(dl, l.left, "<", down_[3], {0.3f, 0.6f, 1, 1});
    pad(dl, l.right, ">", down_[4], {0.3f, 0.6f, 1, 1});
  }
}

}  // namespace nm
