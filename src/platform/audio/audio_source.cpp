/*
 * Forwards playback to the AudioSystem that lent this source its voice; system_ is null while it
 * holds none, and then queries answer false or 0.
 */
#include "platform/audio/audio_source.h"

#include "platform/audio/audio_system.h"

namespace nm {

AudioSource::~AudioSource() { stop(); }

void AudioSource::play() {
  if (!clip) {
    stop();
    return;
  }
  // A source already holding a voice restarts on the system that owns it.
  AudioSystem* s = system_ ? system_ : AudioSystem::current();
  if (s) s->startSource(*this);
}

void AudioSource::stop() {
  if (system_) system_->releaseSource(*this);
}

void AudioSource::pause() {
  if (!system_) return;
  // onSuspend(false) resumes only held sources, so one paused during a suspension stays paused
  // afterwards.
  held_ = false;
  system_->device().pause(voice_);
}

void AudioSource::unPause() {
  if (!system_) return;
  system_->device().resume(voice_);
}

bool AudioSource::isPlaying() const {
  if (!system_) return false;
  return held_ || system_->device().isPlaying(voice_);
}

bool AudioSource::isPaused() const { return system_ && !held_ && system_->device().isPaused(voice_); }

double AudioSource::time() const { return system_ ? system_->device().offset(voice_) : 0.0; }

void AudioSource::onEnable() {
  if (playOnAwake && clip) play();
}

void AudioSource::onDisable() { stop(); }

void AudioSource::onDestroy() { stop(); }

}  // namespace nm
