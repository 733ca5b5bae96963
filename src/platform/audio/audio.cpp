/*
 * Forwards static calls to whichever AudioSystem is current, looked up afresh each time, so no
 * pointer here can outlive its system. The volumes live in that system: one set while there is
 * none is lost, not applied later.
 */
#include "platform/audio/audio.h"

#include "platform/audio/audio_system.h"

namespace nm {

void Audio::playClipAtPoint(const Asset<AudioClip>& clip, Vec3 position, float volume) {
  // The explicit pointer type selects the other overload, so both forms share one lookup.
  playClipAtPoint(std::shared_ptr<const AudioClip>(clip.ptr), position, volume);
}

void Audio::playClipAtPoint(std::shared_ptr<const AudioClip> clip, Vec3 position, float volume) {
  if (AudioSystem* s = AudioSystem::current()) s->playClipAtPoint(std::move(clip), position, volume);
}

void Audio::setMasterVolume(float v) {
  if (AudioSystem* s = AudioSystem::current()) s->setMasterVolume(v);
}
void Audio::setMusicVolume(float v) {
  if (AudioSystem* s = AudioSystem::current()) s->setMusicVolume(v);
}
void Audio::setEffectsVolume(float v) {
  if (AudioSystem* s = AudioSystem::current()) s->setEffectsVolume(v);
}
float Audio::masterVolume() {
  AudioSystem* s = AudioSystem::current();
  return s ? s->masterVolume() : 1.0f;
}
float Audio::musicVolume() {
  AudioSystem* s = AudioSystem::current();
  return s ? s->musicVolume() : 1.0f;
}
float Audio::effectsVolume() {
  AudioSystem* s = AudioSystem::current();
  return s ? s->effectsVolume() : 1.0f;
}

}  // namespace nm
