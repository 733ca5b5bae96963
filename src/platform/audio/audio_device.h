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
// A streamed clip (AudioClip::streamed) plays through a short queue of blocks that the device
// decodes ahead of the voice and refills in advance(): before every mixed block on a loopback
// device, so it never runs dry and mixes exactly what the whole clip would; once a frame on the
// sound card, with the queue long enough to ride over a slow frame.
//
// Positions are in world coordinates of the game (x right, y up, z forward); the device turns
// them into OpenAL's right-handed frame. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/wav_writer.h"
#include "platform/core/math.h"

namespace nm {

class AudioClip;

struct AudioDeviceOptions {
  bool loopback = false;      // never open the sound card
  std::string capturePath;    // loopback only: write what is mixed to this WAV (stereo, 16-bit)
  int sampleRate = 44100;
  int maxVoices = 128;
  // At most this many looping 3D voices are mixed at once, the loudest at the listener; a
  // quieter one is held quiet like one out of earshot. A road full of traffic is heard as the few
  // cars nearest, and forty engines cost the mixer what a handful do.
  int heardLoops = 16;
  // ... and at most this many 3D one-shots (whole clips played once), the loudest: a pile-up
  // starts dozens of crash sounds at once. A quieter one plays on unheard, on the clock, and
  // comes in where it has got to when it is among the loudest again; it ends when its clip would.
  int heardShots = 8;
  // Nobody hears what a loopback device mixes (a headless run that neither captures nor taps):
  // a streamed clip plays on the clock, neither decoded nor mixed, and ends or loops when its
  // clip would; every 3D sound is held as one out of earshot is (a loop keeps its place, a
  // one-shot runs on the clock and ends on time). Only 2D whole clips are mixed. A device that
  // captures, or has a tap (for a stream: when it starts), is heard whatever this says.
  bool unheard = false;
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
  // Answers -1 when every voice is busy (or the device is silent). A free voice that last played
  // `prefer` is taken first: it still holds that clip's buffer, and re-attaching a buffer costs
  // the library an allocation.
  int acquireVoice(const AudioClip* prefer = nullptr);
  void releaseVoice(int voice);
  int voicesInUse() const { return inUse_; }
  int maxVoices() const { return maxVoices_; }
  // Binds the clip and plays it from its start with `params`.
  void start(int voice, std::shared_ptr<const AudioClip> clip, const VoiceParams& params);
  void stop(int voice);
  void pause(int voice);
  void resume(int voice);
  // A looping 3D voice that reaches the listener below kInaudible, or is quieter there than the
  // heardLoops loudest, goes quiet in the library (it is neither mixed nor worked out, and its
  // settings wait) while it plays on for the game, and comes back where it left off once it is
  // loud enough again. A 3D one-shot is held the same way against the heardShots loudest, but its
  // place runs on while it is held (see AudioDeviceOptions). Decided once a frame, in advance(),
  // from the last settings and listener; a one-shot waits for that decision to start sounding.
  void setParams(int voice, const VoiceParams& params);
  bool isPlaying(int voice) const;
  bool isPaused(int voice) const;
  // Whether the voice is a loop or a one-shot held quiet because the listener could not hear it.
  bool isInaudible(int voice) const;
  // Its level at the listener as last judged (loops and 3D one-shots; 0 for others).
  float heardLevel(int voice) const;
  // The level at the listener of a 3D voice with `params`, as the library's clamped
  // inverse-distance model works it out.
  float levelOf(const VoiceParams& params) const;
  static constexpr float kInaudible = 0.005f;  // gain at the listener, about -46 dB
  // A held loop takes the place of a heard one only when it is this much louder, so two cars at
  // nearly the same distance do not trade places every frame.
  static constexpr float kHeardMargin = 1.25f;
  int heardLoops() const { return heardLoops_; }
  int heardShots() const { return heardShots_; }
  // Seconds into the clip (at the clip's own rate).
  double offset(int voice) const;

  // ---- Listener. `gain` is the master volume.
  void setListener(Vec3 position, Vec3 forward, Vec3 up, float gain);

  // ---- Time. Loopback: mixes (and captures) the samples owed for `seconds`, carrying the
  // fraction of a sample to the next call (for nobody, with nothing playing in the library, the
  // silence is counted and not mixed). Output: refills the streaming voices.
  void advance(double seconds);
  int64_t framesMixed() const { return framesMixed_; }
  // Loopback: sees every mixed block, interleaved stereo floats, right after it is mixed.
  void setTap(std::function<void(const float* interleaved, int frames)> tap) { tap_ = std::move(tap); }
  void closeCapture() { capture_.close(); }

  // Called by a clip that goes away while its buffer is alive on some device.
  static void clipGone(uint32_t buffer, uint64_t deviceSerial);

 private:
  // The blocks a streamed clip is queued in: more than eight times the pitch over one mixed
  // block, and at pitch 1 three quarters of a second ahead on the sound card.
  static constexpr int kStreamBlocks = 4;
  static constexpr int kStreamBlockFrames = 8192;
  struct Stream {
    std::unique_ptr<ClipReader> reader;
    uint32_t buffers[kStreamBlocks] = {};  // made on the voice's first stream, kept with it
    int queuedFrames[kStreamBlocks] = {};  // frames in each queued block, oldest first
    int head = 0;    // the oldest queued block
    int queued = 0;
    int64_t playedFrames = 0;  // frames of the blocks done and taken off the queue
    bool ended = false;        // read to the end of a clip that does not loop
    bool active = false;       // started and not stopped: a dry queue is refilled and resumed
    // Played on the clock for nobody (AudioDeviceOptions::unheard): no reader and no queue, its
    // place clockFrames, in frames of its clip.
    bool onClock = false;
    double clockFrames = 0;
  };
  struct Voice {
    uint32_t source = 0;
    bool inUse = false;
    std::shared_ptr<const AudioClip> clip;
    uint32_t attached = 0;  // the whole-clip buffer set on the source, kept after release
    bool inaudible = false;  // a loop paused in the library that the game still hears playing
    bool loopCandidate = false;  // a looping 3D whole clip: may be held quiet
    bool shotCandidate = false;  // a 3D whole clip played once: may be held quiet, on the clock
    bool heldShot = false;       // held as a one-shot: its place is heldFrames, not the library's
    double heldFrames = 0;       // where a held one-shot has got to, in frames of its clip
    float heard = 0;             // its level at the listener, from the last settings
    bool gamePaused = false;     // paused by the game: stays paused, and takes no place
    bool chosen = false;         // among the loudest this frame (decideHeard's own)
    VoiceParams sent;
    VoiceParams wanted;          // the last settings asked for; sent when a held voice comes back
    Stream stream;
  };
  void makeVoices();
  uint32_t bufferFor(const AudioClip& clip);
  // The library's sample format for `channels`: floats where it takes them, else 16-bit.
  int sampleFormat(int channels) const;
  bool startStream(Voice& v);
  bool queueBlock(Voice& v);
  void pumpStream(Voice& v);
  void pumpStreams();
  void endStream(Voice& v);
  void send(Voice& v, const VoiceParams& p, bool force);
  void judgeAudible(Voice& v, const VoiceParams& p);
  void decideHeard();
  void runHeldShots(double seconds);
  // A loopback device that neither captures nor taps, made for nobody.
  bool nobodyHears() const;
  bool soundingInLibrary() const;
  void runClockStreams(double seconds);
  void hold(Voice& v);
  void unhold(Voice& v);
  void makeCurrent() const;

  Kind kind_ = Kind::Silent;
  void* device_ = nullptr;   // ALCdevice*
  void* context_ = nullptr;  // ALCcontext*
  uint64_t serial_ = 0;
  int rate_ = 44100;
  Vec3 listenerPos_{0};
  float listenerGain_ = 1;
  std::vector<Voice> voices_;
  int inUse_ = 0;
  int maxVoices_ = 0;
  int heardLoops_ = 16;
  int heardShots_ = 8;
  bool unheard_ = false;
  std::vector<std::pair<float, int>> ranked_;       // loud enough loops, by level: reused every frame
  std::vector<std::pair<float, int>> rankedShots_;  // ... one-shots
  std::vector<uint32_t> buffers_;
  bool floatBuffers_ = false;  // clips go to the library as floats where it takes them
  double owed_ = 0;
  int64_t framesMixed_ = 0;
  std::vector<float> mix_;
  std::vector<int16_t> decoded_;     // one stream block, decoded (where the library takes no floats)
  std::vector<float> decodedFloat_;  // the same as floats
  int streaming_ = 0;             // voices with an active stream
  std::function<void(const float*, int)> tap_;
  WavWriter capture_;
  std::string problem_;
};

}  // namespace nm
