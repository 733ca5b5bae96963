#include "platform/drive/mobile_controls.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <imgui.h>

#include "platform/drive/car_controller.h"
#include "platform/input/input.h"
#include "platform/ui/draw.h"
#include "platform/ui/gui.h"

namespace nm {

namespace {
DriveInput current;

// Pointers that are down now: the mouse's left button and every touch.
void pointersDown(std::vector<Vec2>& out) {
  out.clear();
  Input* in = Input::current();
  if (!in) return;
  if (in->getMouseButton(0)) out.push_back(in->mousePosition());
  for (const Touch& t : in->touches())
    if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) out.push_back(t.position);
}

bool held(const Rect& r, const std::vector<Vec2>& pointers) {
  for (Vec2 p : pointers)
    if (r.contains(p)) return true;
  return false;
}

void pad(ImDrawList* dl, const Rect& r, const char* text, bool down, Color tint) {
  const Color fill = down ? Color{tint.r, tint.g, tint.b, 0.75f} : Color{0.05f, 0.06f, 0.08f, 0.45f};
  ui::drawRect(dl, r, ui::toImColor(fill), r.height * 0.22f);
  dl->AddRect({r.x, r.y}, {r.x + r.width, r.y + r.height}, ui::toImColor({1, 1, 1, down ? 0.9f : 0.5f}),
              r.height * 0.22f, 0, 2.0f);
  ui::TextStyle s;
  s.pixelSize = std::max(14.0f, r.height * 0.36f);
  s.alignment = ui::TextAnchor::MiddleCenter;
  s.wrap = false;
  ui::drawText(dl, r, text, s);
}
}  // namespace

DriveInput MobileControls::state() { return current; }
void MobileControls::setState(const DriveInput& s) { current = s; }

void MobileControls::onDisable() { current = DriveInput{}; }

void MobileControls::onGUI() {
  if (!visible) {
    current = DriveInput{};
    return;
  }
  const Vec2 screen = gui::screenSize();
  const float unit = std::clamp(std::min(screen.x, screen.y) * 0.16f, 48.0f, 160.0f);
  const float margin = unit * 0.3f;
  const float bottom = screen.y - margin;
  static std::vector<Vec2> pointers;
  pointersDown(pointers);
  ImDrawList* dl = ImGui::GetForegroundDrawList();

  DriveInput in;
  const int mode = CarController::mobileInputMode;
  // Pedals on the right for every mode.
  const Rect gas{screen.x - margin - unit, bottom - unit * 1.6f, unit, unit * 1.6f};
  const Rect brakeRect{gas.x - margin - unit, bottom - unit, unit, unit};
  const Rect handbrakeRect{brakeRect.x, brakeRect.y - margin - unit * 0.6f, unit, unit * 0.6f};
  const bool gasDown = held(gas, pointers), brakeDown = held(brakeRect, pointers);
  in.vertical = (gasDown ? 1.0f : 0.0f) - (brakeDown ? 1.0f : 0.0f);
  in.handbrake = held(handbrakeRect, pointers) ? 1.0f : 0.0f;
  pad(dl, gas, "GAS", gasDown, {0.2f, 0.8f, 0.3f, 1});
  pad(dl, brakeRect, "BRAKE", brakeDown, {0.9f, 0.25f, 0.2f, 1});
  pad(dl, handbrakeRect, "HAND", in.handbrake > 0, {0.95f, 0.7f, 0.1f, 1});

  if (mode == 0) {
    const Rect left{margin, bottom - unit, unit, unit};
    const Rect right{margin * 2 + unit, bottom - unit, unit, unit};
    const bool l = held(left, pointers), r = held(right, pointers);
    in.steer = (r ? 1.0f : 0.0f) - (l ? 1.0f : 0.0f);
    pad(dl, left, "<", l, {0.3f, 0.6f, 1, 1});
    pad(dl, right, ">", r, {0.3f, 0.6f, 1, 1});
  } else if (mode == 1) {
    // Tilt: the device's sideways lean, full lock at 30 degrees.
    if (Input* input = Input::current()) {
      const float lean = input->acceleration().x;
      in.steer = std::clamp(lean / 0.5f, -1.0f, 1.0f);
    }
    const Rect bar{margin, bottom - unit * 0.25f, unit * 2.2f, unit * 0.25f};
    ui::drawRect(dl, bar, ui::toImColor({0.05f, 0.06f, 0.08f, 0.45f}), 6);
    const float x = bar.x + bar.width * (0.5f + 0.5f * in.steer);
    dl->AddCircleFilled({x, bar.y + bar.height * 0.5f}, bar.height * 0.9f, ui::toImColor({0.3f, 0.6f, 1, 0.9f}));
  } else {
    // A wheel turned by dragging around its centre.
    const float radius = unit * 0.95f;
    const Vec2 centre{margin + radius, bottom - radius};
    Input* input = Input::current();
    Vec2 p{0};
    bool pointerOnWheel = false;
    for (Vec2 q : pointers)
      if (glm::distance(q, centre) < radius * 1.3f) {
        p = q;
        pointerOnWheel = true;
        break;
      }
    if (pointerOnWheel && input) {
      const float angle = std::atan2(p.x - centre.x, centre.y - p.y) * kRadToDeg;
      if (!dragging_) {
        dragging_ = true;
        dragStartAngle_ = angle;
        wheelAtDragStart_ = wheelAngle_;
      }
      float d = angle - dragStartAngle_;
      if (d > 180) d -= 360;
      if (d < -180) d += 360;
      wheelAngle_ = std::clamp(wheelAtDragStart_ + d, -wheelSteerDegrees * 0.5f, wheelSteerDegrees * 0.5f);
    } else {
      dragging_ = false;
      // Let go: the wheel returns to the centre.
      const float back = 540.0f * ImGui::GetIO().DeltaTime;
      wheelAngle_ = std::abs(wheelAngle_) <= back ? 0.0f : wheelAngle_ - std::copysign(back, wheelAngle_);
    }
    in.steer = std::clamp(wheelAngle_ / (wheelSteerDegrees * 0.5f), -1.0f, 1.0f);
    const unsigned rim = ui::toImColor({1, 1, 1, dragging_ ? 0.9f : 0.6f});
    dl->AddCircleFilled({centre.x, centre.y}, radius, ui::toImColor({0.05f, 0.06f, 0.08f, 0.4f}), 48);
    dl->AddCircle({centre.x, centre.y}, radius, rim, 48, radius * 0.14f);
    for (int spoke = 0; spoke < 3; ++spoke) {
      const float a = (wheelAngle_ + 90.0f + spoke * 120.0f) * kDegToRad;
      dl->AddLine({centre.x, centre.y}, {centre.x + std::cos(a) * radius, centre.y + std::sin(a) * radius}, rim,
                  radius * 0.1f);
    }
    const float top = (wheelAngle_ - 90.0f) * kDegToRad;
    dl->AddCircleFilled({centre.x + std::cos(top) * radius, centre.y + std::sin(top) * radius}, radius * 0.12f,
                        ui::toImColor({0.95f, 0.3f, 0.2f, 1}));
  }
  current = in;
}

}  // namespace nm
