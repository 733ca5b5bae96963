#pragma once
// The map view: a second camera, saved disabled, that the M key shows and hides. Shown, it draws
// into a square 10 pixels clear of the screen's bottom and top edges and the game stands still
// (time scale 0); hidden again, the game runs at time scale 1. The square is laid out once, at
// the start step, from the screen size of that moment.
#include "platform/core/component.h"

namespace nm {

class Camera;

class miniMapCameraControl : public Component {
 public:
  float screenWidth = 0;   // pixels, taken at the start step
  float screenHeight = 0;

  void start() override;
  void update() override { miniMapDisplay(); }
  // The M key toggle.
  void miniMapDisplay();

 private:
  bool isMapDisplay = false;
  Camera* camera_ = nullptr;
};

}  // namespace nm
