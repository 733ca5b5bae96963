#pragma once
// What game code calls without holding an audio source: one-shots at a world point and the
// volume settings. Each forwards to the current engine's audio system and does nothing without
// one.
#include <memory>

#include "platform/audio/audio_clip.h"
#include "platform/core/math.h"
#include "platform/data/asset.h"

namespace nm {

struct Audio {
  // Plays `clip` once at a world position, at full volume unless told otherwise (scaled by the
  // effects and master volumes), with no audio source of the caller's own.
  static void playClipAtPoint(const Asset<AudioClip>& clip, Vec3 position, float volume = 1);
  static void playClipAtPoint(std::shared_ptr<const AudioClip> clip, Vec3 position, float volume = 1);

  // 0 to 1. Without an audio system the setters do nothing and the getters answer 1.
  static void setMasterVolume(float v);
  static void setMusicVolume(float v);
  static void setEffectsVolume(float v);
  static float masterVolume();
  static float musicVolume();
  static float effectsVolume();
};

}  // namespace nm
