#pragma once
// Turns its object about world up at a steady rate in game time: the garage's turntable, which
// the follow camera tracks, so the camera circles the car on display.
#include "platform/core/component.h"

namespace nm {

class turntableScript : public Component {
 public:
  float degreesPerSecond = 12;

  void update() override;
};

}  // namespace nm
