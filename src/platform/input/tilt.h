#pragma once
// Device tilt. A phone reports its accelerometer; on a desktop the tilt is emulated so the tilt
// steering mode can be tried without a phone: the left stick or two keys roll an imaginary phone,
// held in landscape and leaning back, up to `maxAngle` degrees, turning at `speed` degrees per
// second. The reading is gravity in g, in device axes (x right, y up, z out of the screen): a
// phone lying face up reads (0, 0, -1); the emulated one, level, reads (0, -cos(lean), -sin(lean))
// and rolled right by a it reads x = sin(a).
#include "platform/core/math.h"

namespace nm {

struct TiltSettings {
  int leftKey = -1;    // key indices; -1 for none
  int rightKey = -1;
  float maxAngle = 45;  // degrees of roll at full input
  float speed = 180;    // degrees per second
  float lean = 30;      // degrees the imaginary phone leans back
};

class TiltEmulation {
 public:
  TiltSettings& settings() { return settings_; }
  // `input` in [-1, 1]: the emulated roll target as a fraction of maxAngle.
  void step(float input, float dt);
  void setSensor(Vec3 g) {
    sensor_ = g;
    hasSensor_ = true;
  }
  bool hasSensor() const { return hasSensor_; }
  float rollDegrees() const { return roll_; }
  Vec3 acceleration() const;

 private:
  TiltSettings settings_;
  float roll_ = 0;
  Vec3 sensor_{0, -1, 0};
  bool hasSensor_ = false;
};

}  // namespace nm
