#pragma once
// A sound that lives on a scene object: one clip, played in the world at the object's position
// (spatial) or straight to the listener (2D). The public fields are settings and may change at any
// time, also while playing (an engine sound's pitch is set in every physics step); the audio
// system sends them to the device at the end of each frame.
//
// isPlaying() is true from play() until stop(), pause(), or the end of a clip that does not loop.
// With a loopback device (headless runs, tests) the clip advances only as the engine's frames
// pass, by each frame's unscaled length. While the app is suspended, sound holds and isPlaying()
// keeps its value.
#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/data/asset.h"

namespace nm {

class AudioSystem;

class AudioSource : public Component {
 public:
  Asset<AudioClip> clip;
  float volume = 1;         // 0 to 1, before the music or effects volume
  float pitch = 1;          // playback rate: 2 plays an octave up in half the time
  bool loop = false;
  bool spatial = true;      // false: 2D, heard at the listener unattenuated (music, UI)
  bool playOnAwake = true;  // play when the component is switched on
  bool music = false;       // counts as music (the music volume) instead of an effect
  float minDistance = 1;    // metres: full volume within, then falls as minDistance / distance
  float maxDistance = 500;  // metres: quietest beyond

  ~AudioSource() override;

  // Plays the clip from its start (again, if it is playing). Does nothing without a clip or
  // without an audio system on the engine.
  void play();
  void stop();
  void pause();
  // Resumes after pause().
  void unPause();
  bool isPlaying() const;
  bool isPaused() const;
  // Seconds into the clip.
  double time() const;
  // The device voice it plays on, or -1.
  int voice() const { return voice_; }

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  friend class AudioSystem;
  AudioSystem* system_ = nullptr;  // set while a voice is held
  int voice_ = -1;
  bool held_ = false;              // paused by the app's suspension
};

}  // namespace nm
