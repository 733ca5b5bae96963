#pragma once
// The on-screen controls of the car, drawn over the game: in every mode a throttle pedal, a brake
// pedal and a handbrake button on the right; on the left, by CarController::mobileInputMode,
// 0 left and right buttons, 1 nothing but a tilt gauge (steering by leaning the device; on a
// desktop the tilt is emulated from a gamepad stick or the tilt keys), 2 a steering wheel turned
// by dragging it round. Mouse and touch work alike, several touches at once.
//
// The controls read the pointers in the per-frame step (so they work in headless runs too) and
// draw in the GUI pass. Their wish is shared: the car controller adds it to the keys.
#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/drive/drive_input.h"

namespace nm {

class CarController;

class MobileControls : public Component {
 public:
  bool visible = true;            // hidden controls neither draw nor steer
  float wheelSteerDegrees = 270;  // mode 2: wheel turn from full left to full right
  float tiltFullLockDegrees = 25; // mode 1: device roll for full lock
  // mode 1: a device held within this roll of level steers nothing, so the car can hold its line
  // in hands that are never quite still
  float tiltDeadZoneDegrees = 3;
  // A scene may fix the steering mode (0 buttons, 1 tilt, 2 wheel) when the controls start;
  // -1 keeps the global mode that the options chose.
  int startMode = -1;

  // Where the controls sit on a screen of this size (pixels, origin top left).
  struct Layout {
    Rect gas, brake, handbrake, left, right;
    Vec2 wheelCentre{0};
    float wheelRadius = 0;
    Rect tiltGauge;
  };
  static Layout layout(Vec2 screen);

  // What the controls ask for in this frame.
  static DriveInput state();
  static void setState(const DriveInput& s);
  float wheelAngle() const { return wheelAngle_; }

  void start() override;
  void update() override;
  // Whether the controls draw and steer in this frame.
  bool showing() const { return showing_; }
  void onGUI() override;
  void onDisable() override;

 private:
  bool shown();
  Ref<CarController> car_;
  bool showing_ = false;
  static constexpr int64_t kNoPointer = INT64_MIN;
  float wheelAngle_ = 0;           // degrees, mode 2, positive clockwise (right)
  int64_t wheelPointer_ = kNoPointer;  // the pointer turning the wheel: -1 the mouse, else a touch id
  float grabAngle_ = 0;            // of that pointer around the wheel's centre, last frame
  bool down_[5] = {};              // gas, brake, handbrake, left, right: for drawing
  bool mouseOwned_ = false;        // the mouse's press began while the controls showed
  std::vector<int64_t> touchesOwned_;  // touches that began while the controls showed
};

}  // namespace nm
