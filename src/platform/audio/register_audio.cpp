/*
 * Connects audio to the engine in two separate steps: one registers the AudioSource component and
 * the clip loaders, the other adds an AudioSystem to a given engine.
 */
#include "platform/audio/register_audio.h"

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/data/reflect.h"

namespace nm {

void registerAudioTypes() {
  // The quoted names are independent of the C++ members, so renaming a member need not change
  // them.
  registerComponent<AudioSource>("AudioSource")
      .field("clip", &AudioSource::clip)
      .field("volume", &AudioSource::volume)
      .field("pitch", &AudioSource::pitch)
      .field("loop", &AudioSource::loop)
      .field("spatial", &AudioSource::spatial)
      .field("playOnAwake", &AudioSource::playOnAwake)
      .field("music", &AudioSource::music)
      .field("minDistance", &AudioSource::minDistance)
      .field("maxDistance", &AudioSource::maxDistance);

  // The decoder goes by the file's content, so either extension reads either format. The
  // generated content is WAV.
  Resources::Loader<AudioClip> load = [](const std::string& file, const std::string&, std::string& error) {
    return loadAudioClip(file, error);
  };
  Resources::addLoader<AudioClip>(".ogg", load);
  Resources::addLoader<AudioClip>(".wav", load);
}

AudioSystem& addAudioSystem(Engine& engine, const AudioSettings& settings) {
  auto system = std::make_unique<AudioSystem>(settings);
  // Taken before the move, which leaves `system` null; the heap object itself does not move, so
  // the reference stays valid while the system lives.
  AudioSystem& s = *system;
  engine.addSystem(std::move(system));
  return s;
}

}  // namespace nm
