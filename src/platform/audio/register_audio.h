#pragma once
// Wiring the audio area into an app.
#include "platform/audio/audio_system.h"

namespace nm {

class Engine;

// Registers the AudioSource component (fields: clip, volume, pitch, loop, spatial, playOnAwake,
// music, minDistance, maxDistance) and the clip loaders, so content can name clips by resource
// path ("Sounds/crash1"). Call once at start-up, before content is loaded.
void registerAudioTypes();

// Creates the audio system and adds it to the engine; answers it for settings (volumes).
AudioSystem& addAudioSystem(Engine& engine, const AudioSettings& settings = {});

}  // namespace nm
