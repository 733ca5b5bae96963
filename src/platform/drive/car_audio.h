#pragma once
// The sounds of a car controller on the same object: an engine loop whose pitch follows the rpm
// and whose volume follows the throttle, and a tyre squeal whose volume follows the wheels' slip.
// Both are looping audio sources the template gives (usually on child objects); either may be
// empty. Updated every frame from the controller's state of the last physics step.
#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace nm {

class AudioSource;
class CarController;

class CarAudio : public Component {
 public:
  Ref<AudioSource> engineSource;
  Ref<AudioSource> skidSource;
  float clipRpm = 5000;      // the engine clip plays at pitch 1 at this rpm
  float minPitch = 0.25f;
  float maxPitch = 2.4f;
  float idleVolume = 0.35f;  // throttle shut
  float fullVolume = 0.9f;   // throttle open at the red line
  float response = 12;       // 1/s: how fast pitch and volume follow
  float skidSlipStart = 2.5f;  // m/s of wheel slip at which the squeal starts
  float skidSlipFull = 9;      // ... and is loudest
  float skidVolume = 0.8f;

  float enginePitch() const { return pitch_; }
  float engineVolume() const { return volume_; }
  float skidLevel() const { return skid_; }  // 0..1

  void start() override;
  void update() override;

 private:
  CarController* car_ = nullptr;
  float pitch_ = 0.2f;
  float volume_ = 0;
  float skid_ = 0;
};

}  // namespace nm
