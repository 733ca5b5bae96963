#pragma once
// Turns its object by pointer movement ("Mouse X" yaw, "Mouse Y" pitch), within limits, relative
// to the local orientation it had at its start step. The accumulated angles are clamped after
// every update, so movement past a limit is dropped rather than stored; yaw within the default
// limits wraps, so the object can keep turning.
//
// For a view that looks around only while a mouse button is held (the right one on the desktop),
// set holdButton; with snapBack the view returns to its start orientation when the button is let
// go. The defaults (-1, false) look around all the time.
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace nm {

class mouseLook : public Component {
 public:
  enum RotationAxes { MouseXAndY = 0, MouseX = 1, MouseY = 2 };

  RotationAxes axes = MouseXAndY;
  float sensitivityX = 15;  // degrees of yaw per unit of "Mouse X"
  float sensitivityY = 15;  // degrees of pitch per unit of "Mouse Y"
  float minimumX = -360;
  float maximumX = 360;
  float minimumY = -60;
  float maximumY = 60;
  int holdButton = -1;      // mouse button (0 left, 1 right, 2 middle) that must be held; -1 none
  bool snapBack = false;    // with holdButton: releasing it turns the view back

  void start() override;
  void update() override;

  // Adds 360 once below -360, subtracts 360 once above 360, then clamps to [min, max].
  static float ClampAngle(float angle, float min, float max);

  float yaw() const { return rotationX; }
  float pitch() const { return rotationY; }

 private:
  void apply();
  float rotationX = 0;
  float rotationY = 0;
  Quat originalRotation{1, 0, 0, 0};
};

}  // namespace nm
