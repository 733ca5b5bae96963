#pragma once
// The engine's audio: owns the device, moves the listener with the camera, keeps the playing
// sources' settings on the device, plays one-shots, and advances a loopback device by each
// frame's length. Add one per engine (addAudioSystem in register_audio.h).
//
// The listener follows the first active object tagged "MainCamera" (looked up again when that
// object goes away or is switched off); with none it stays where it last was.
//
// Frame: all work happens at the end of the frame (System::endFrame), after the game's steps, so a
// clip started in a frame sounds from the end of that frame. While the engine is suspended every
// playing sound pauses and resumes where it was.
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_device.h"
#include "platform/core/handle.h"
#include "platform/core/system.h"

namespace nm {

class AudioSource;
class AudioClip;
class GameObject;

struct AudioSettings {
  // Headless runs: never open the sound card; mix each frame's share of samples on a loopback
  // device instead.
  bool headless = false;
  // Writes everything mixed to this WAV file (implies the loopback device: nothing is heard).
  std::string capturePath;
  // The rate the device mixes at. A headless run that neither captures nor taps its sound mixes
  // for nobody, and takes the lowest (kUnheardMixRate): the voices, their places and their ends
  // are the same, and the mixer fills 8,000 samples a second instead of 44,100.
  int mixRate = 44100;
  static constexpr int kUnheardMixRate = 8000;
  // The same run's streamed clips (the music) play on the clock, neither decoded nor mixed (see
  // AudioDeviceOptions::unheard).
  bool unheard = false;
  float masterVolume = 1;
  float musicVolume = 1;
  float effectsVolume = 1;
  int maxVoices = 128;
  int heardLoops = 16;  // looping 3D sounds mixed at once, the loudest (see AudioDeviceOptions)
  int heardShots = 8;   // 3D one-shots mixed at once, the loudest
};

class AudioSystem : public System {
 public:
  explicit AudioSystem(const AudioSettings& settings = {});
  ~AudioSystem() override;

  // The current engine's audio system, or nullptr.
  static AudioSystem* current();

  AudioDevice& device() { return device_; }
  const AudioDevice& device() const { return device_; }

  // Volumes, 0 to 1. Master scales everything; music scales sources marked as music; effects
  // scales the other sources and the one-shots.
  void setMasterVolume(float v);
  void setMusicVolume(float v);
  void setEffectsVolume(float v);
  float masterVolume() const { return master_; }
  float musicVolume() const { return music_; }
  float effectsVolume() const { return effects_; }

  // Plays a clip once at a world point (an effect, 3D when the clip is mono), at `volume`.
  void playClipAtPoint(std::shared_ptr<const AudioClip> clip, Vec3 position, float volume = 1);

  // The object the listener follows now, or nullptr.
  GameObject* listenerObject() const;
  // Sources and one-shots holding a voice.
  int activeVoices() const { return device_.voicesInUse(); }

  int order() const override { return 1000; }
  void endFrame() override;
  void onSuspend(bool suspended) override;
  void onSceneActivated(int buildIndex) override;

 private:
  friend class AudioSource;
  bool freeUnheardOneShot(float level);
  struct OneShot {
    int voice;
    bool held;
  };
  void startSource(AudioSource& s);
  void releaseSource(AudioSource& s);
  VoiceParams paramsOf(const AudioSource& s) const;
  void updateListener();
  bool warnsNoVoice() const;
  void noVoice(const std::string& what);

  AudioDevice device_;
  float master_, music_, effects_;
  bool suspended_ = false;
  bool warnedNoVoice_ = false;
  std::vector<AudioSource*> sources_;  // holding a voice
  std::vector<OneShot> oneShots_;
  Ref<GameObject> listener_;
};

}  // namespace nm
