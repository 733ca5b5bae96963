#pragma once
// The on-screen controls of phones, drawn over the game by the car package: mode 0 left, right,
// throttle and brake buttons; mode 1 tilt steering with throttle and brake buttons; mode 2 a
// steering wheel turned by dragging, with throttle and brake buttons. They answer mouse and touch
// alike. The car controller adds their state to the keys.
#include "platform/core/component.h"
#include "platform/drive/drive_input.h"

namespace nm {

class MobileControls : public Component {
 public:
  bool visible = true;
  float wheelSteerDegrees = 270;  // wheel turn for full lock in mode 2

  // What the controls ask for in this frame.
  static DriveInput state();
  static void setState(const DriveInput& s);

  void onGUI() override;
  void onDisable() override;

 private:
  float wheelAngle_ = 0;      // degrees, mode 2
  bool dragging_ = false;
  float dragStartAngle_ = 0;  // of the pointer around the wheel's centre
  float wheelAtDragStart_ = 0;
};

}  // namespace nm
