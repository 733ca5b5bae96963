/*
 * Keeps music going by polling: start plays a first random clip, and each update checks the source
 * and picks another once it is not playing.
 */
#include "audio/music_script.h"

#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/object.h"

namespace nm {

void musicScript::start() { playRandomClip(); }

void musicScript::update() {
  AudioSource* source = gameObject().getComponent<AudioSource>();
  if (source && !source->isPlaying()) playRandomClip();
}

void musicScript::playRandomClip() {
  AudioSource* source = gameObject().getComponent<AudioSource>();
  const int count = static_cast<int>(musicClips.size());
  if (!source || count == 0) {
    if (!warned_)
      logInfo("musicScript on \"" + gameObject().path() + "\": " +
                  (source ? "musicClips is empty" : "no AudioSource on the object") + "; no music plays");
    warned_ = true;
    return;
  }
  // The upper bound has to be exclusive, since the index is used unchecked: three clips give 0, 1
  // or 2.
  const int index = engine().random().range(0, count);
  const Asset<AudioClip>& chosen = musicClips[static_cast<size_t>(index)];
  // Both messages share warned_, so whichever comes first is the only one logged.
  if (!chosen && !warned_) {
    logInfo("musicScript on \"" + gameObject().path() + "\": musicClips entry " + std::to_string(index) +
                " has no clip");
    warned_ = true;
  }
  source->clip = chosen;
  source->play();
}

}  // namespace nm
