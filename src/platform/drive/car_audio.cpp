/*
 * Eases engine pitch, engine volume and skid level toward targets taken from the car, then writes
 * them to whichever sources are set. start() has to find the car first, because update() returns
 * early without one. The eased values live here, so they keep moving while a source is missing.
 */
#include "platform/audio/audio_source.h"
#include "platform/drive/car_audio.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/drive/car_controller.h"

namespace nm {

void CarAudio::start() {
  car_ = gameObject().getComponent<CarController>();
  // Begins at the idle pitch so the first frames do not sweep: 900 rpm over 5000 gives 0.18, which
  // minPitch lifts to 0.25.
  if (car_) pitch_ = std::clamp(car_->engine.idleRpm / std::max(1.0f, clipRpm), minPitch, maxPitch);
  volume_ = idleVolume;
}

void CarAudio::update() {
  if (!car_) return;
  // Real time, so the engine still idles audibly while the game is paused.
  const float dt = engine().clock().unscaledDeltaTime();
  // Exponential easing keeps the same pace at any frame rate; 12 over 1/60 s gives about 0.18.
  const float k = 1.0f - std::exp(-response * dt);
  const float wantPitch = std::clamp(car_->engineRpm() / std::max(1.0f, clipRpm), minPitch, maxPitch);
  const float rev = std::clamp((car_->engineRpm() - car_->engine.idleRpm) /
                                   std::max(1.0f, car_->engine.redlineRpm - car_->engine.idleRpm),
                               0.0f, 1.0f);
  // Load matters more than revs: a shut throttle at high rpm is quieter than full throttle.
  const float wantVolume = idleVolume + (fullVolume - idleVolume) * (0.65f * car_->throttle() + 0.35f * rev);
  pitch_ += (wantPitch - pitch_) * k;
  volume_ += (wantVolume - volume_) * k;
  const float slip = car_->maxWheelSlip();
  const float wantSkid = std::clamp((slip - skidSlipStart) / std::max(0.1f, skidSlipFull - skidSlipStart), 0.0f, 1.0f);
  // Capped at 1, since k above 2/3 would overshoot the target.
  skid_ += (wantSkid - skid_) * std::min(1.0f, k * 1.5f);

  if (AudioSource* s = engineSource.get()) {
    s->pitch = pitch_;
    s->volume = volume_;
    if (!s->isPlaying() && s->isActiveAndEnabled()) s->play();
  }
  if (AudioSource* s = skidSource.get()) {
    s->volume = skid_ * skidVolume;
    s->pitch = 0.9f + 0.25f * skid_;
    // Easing only approaches zero, so this cutoff is what ends the loop.
    if (skid_ > 0.02f && !s->isPlaying()) s->play();
    if (skid_ <= 0.02f && s->isPlaying()) s->stop();
  }
}

}  // namespace nm
