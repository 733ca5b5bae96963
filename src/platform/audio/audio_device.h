#pragma once
// The sound device: an OpenAL Soft context, its voices (sources) and the buffers made from clips.
//
// Two kinds:
//  - Output: the system's sound card; OpenAL mixes on its own thread in real time.
//  - Loopback: nothing reaches a speaker; advance() mixes exactly the samples that a span of time
//    owes, so playback moves with the game's frames. Headless runs and tests use it, and so does
//    a windowed run on a machine without a sound card. What it mixes can be written to a WAV.
// Without any OpenAL device at all, the device is silent: voices are never handed out.
//
// Positions are in world coordinates of the game (x right, y up, z forward); the device turns
// them into OpenAL's right-handed frame. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/wav_writer.h"
#include "platform/core/math.h"

namespace nm {

class AudioClip;

struct AudioDeviceOptions {
  bool loopback = false;      // never open the sound card
  std::string capturePath;    // loopback only: write what is mixed to this WAV (stereo, 16-bit)
  int sampleRate = 44100;
  int maxVoices = 128;
};

// What a voice plays like; sent to OpenAL only when it changes.
struct VoiceParams {
  float gain = 1;      // linear, after the group volume
  float pitch = 1;     // playback rate factor
  bool loop = false;
  bool spatial = true;  // false: plays at the listener, unattenuated
  Vec3 position{0};
  float minDistance = 1;    // metres: full volume within, then falls as minDistance / distance
  float maxDistance = 500;  // metres: no further attenuation beyond
  friend bool operator==(const VoiceParams&, const VoiceParams&) = default;
};

class AudioDevice {
 public:
  enum class Kind { Output, Loopback, Silent };

  explicit AudioDevice(const AudioDeviceOptions& options = {});
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  Kind kind() const { return kind_; }
  int sampleRate() const { return rate_; }
  // Why the device is not what was asked for (an unwritable capture file, no OpenAL), or empty.
  const std::string& problem() const { return problem_; }

  // ---- Voices. A voice index stays the caller's until it is released.
  // Answers -1 when every voice is busy (or the device is silent).
  int acquireVoice();
  void releaseVoice(int voice);
  int voicesInUse() const { return inUse_; }
  int maxVoices() const { return maxVoices_; }
  // Binds the clip and plays it from its start with `params`.
  void start(int voice, std::shared_ptr<const AudioClip> clip, const VoiceParams& params);
  void stop(int voice);
  void pause(int voice);
  void resume(int voice);
  void setParams(int voice, const VoiceParams& params);
  bool isPlaying(int voice) const;
  bool isPaused(int voice) const;
  // Seconds into the clip (at the clip's own rate).
  double offset(int voice) const;

  // ---- Listener. `gain` is the master volume.
  void setListener(Vec3 position, Vec3 forward, Vec3 up, float gain);

  // ---- Time. Loopback: mixes (and captures) the samples owed for `seconds`, carrying the
  // fraction of a sample to the next call. Output: nothing to do.
  void advance(double seconds);
  int64_t framesMixed() const { return framesMixed_; }
  // Loopback: sees every mixed block, interleaved stereo floats, right after it is mixed.
  void setTap(std::function<void(const float* interleaved, int frames)> tap) { tap_ = std::move(tap); }
  void closeCapture() { capture_.close(); }

  // Called by a clip that goes away while its buffer is alive on some device.
  static void clipGone(uint32_t buffer, uint64_t deviceSerial);

 private:
  struct Voice {
    uint32_t source = 0;
    bool inUse = false;
    std::shared_ptr<const AudioClip> clip;
    VoiceParams sent;
  };
  uint32_t bufferFor(const AudioClip& clip);
  void send(Voice& v, const VoiceParams& p, bool force);
  void makeCurrent() const;

  Kind kind_ = Kind::Silent;
  void* device_ = nullptr;   // ALCdevice*
  void* context_ = nullptr;  // ALCcontext*
  uint64_t serial_ = 0;
  int rate_ = 44100;
  std::vector<Voice> voices_;
  int inUse_ = 0;
  int maxVoices_ = 0;
  std::vector<uint32_t> buffers_;
  double owed_ = 0;
  int64_t framesMixed_ = 0;
  std::vector<float> mix_;
  std::function<void(const float*, int)> tap_;
  WavWriter capture_;
  std::string problem_;
};

}  // namespace nm
