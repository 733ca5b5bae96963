#include "platform/audio/audio_device.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

// The float formats of AL_EXT_float32; the browser's headers leave them out though its library
// takes them.
#ifndef AL_FORMAT_MONO_FLOAT32
#define AL_FORMAT_MONO_FLOAT32 0x10010
#define AL_FORMAT_STEREO_FLOAT32 0x10011
#endif

#include "platform/audio/audio_clip.h"
#include "platform/core/log.h"

namespace nm {

namespace {

constexpr int kMixBlock = 1024;  // frames per alcRenderSamplesSOFT call

std::vector<AudioDevice*>& openDevices() {
  static std::vector<AudioDevice*> list;
  return list;
}
uint64_t nextSerial = 1;

// The rate a voice plays at, as the library is given it (and as a voice held on the clock runs).
inline float playedPitch(const VoiceParams& p) { return std::isfinite(p.pitch) ? std::clamp(p.pitch, 0.0f, 8.0f) : 1.0f; }

// Frames of `clip` that `seconds` at `p`'s pitch play.
inline double framesPlayed(const AudioClip& clip, const VoiceParams& p, double seconds) {
  return seconds * clip.sampleRate() * playedPitch(p);
}

// The game's frame is left-handed (z forward); OpenAL's is right-handed (-z forward).
inline void toAl(Vec3 v, ALfloat out[3]) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = -v.z;
}

ALCdevice* dev(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* ctx(void* p) { return static_cast<ALCcontext*>(p); }

// OpenAL Soft picks and starts its system backends (PulseAudio, ALSA, ...) once per process, on
// the first call into it, and the PulseAudio one connects to the sound server and starts its own
// threads even when only a loopback device is opened. A process whose first device is a loopback
// one (a headless run, a test) needs no system backend at all, so it limits OpenAL to its null
// backend before that first call; such a process then never opens the sound card either.
bool& systemBackendsOff() {
  static bool off = false;
  return off;
}

void chooseBackendsOnce(bool loopbackFirst) {
  static bool chosen = false;
  if (chosen) return;
  chosen = true;
  if (!loopbackFirst) return;
  setenv("ALSOFT_DRIVERS", "null", 1);
  systemBackendsOff() = true;
}

}  // namespace

AudioDevice::AudioDevice(const AudioDeviceOptions& options) : rate_(options.sampleRate) {
  maxVoices_ = std::max(1, options.maxVoices);
  heardLoops_ = std::max(0, options.heardLoops);
  heardShots_ = std::max(0, options.heardShots);
  const bool loopback = options.loopback || !options.capturePath.empty();
  chooseBackendsOnce(loopback);
  if (!loopback && !systemBackendsOff()) {
    if (ALCdevice* d = alcOpenDevice(nullptr)) {
      ALCcontext* c = alcCreateContext(d, nullptr);
      if (c) {
        device_ = d;
        context_ = c;
        kind_ = Kind::Output;
      } else {
        alcCloseDevice(d);
      }
    }
  }
  if (!context_ && alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
    if (ALCdevice* d = alcLoopbackOpenDeviceSOFT(nullptr)) {
      // No limiter and no head-related filtering: what is mixed is exactly the sum of the voices.
      const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                              ALC_FREQUENCY, rate_, ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE,
                              ALC_MONO_SOURCES, maxVoices_, ALC_STEREO_SOURCES, 16, 0};
      ALCcontext* c = alcCreateContext(d, attrs);
      if (c) {
        device_ = d;
        context_ = c;
        kind_ = Kind::Loopback;
      } else {
        alcCloseDevice(d);
      }
    }
  }
  if (!context_) {
    problem_ = "audio: no OpenAL device could be opened; the game runs without sound";
    logInfo(problem_);
    return;
  }
  serial_ = nextSerial++;
  openDevices().push_back(this);
  makeCurrent();
  floatBuffers_ = alIsExtensionPresent("AL_EXT_FLOAT32") == AL_TRUE;
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  alDopplerFactor(0.0f);
  voices_.reserve(static_cast<size_t>(maxVoices_));
  makeVoices();
  ranked_.reserve(static_cast<size_t>(maxVoices_));
  rankedShots_.reserve(static_cast<size_t>(maxVoices_));
  mix_.resize(static_cast<size_t>(kMixBlock) * 2);
  if (floatBuffers_)
    decodedFloat_.resize(static_cast<size_t>(kStreamBlockFrames) * 2);
  else
    decoded_.resize(static_cast<size_t>(kStreamBlockFrames) * 2);
  unheard_ = options.unheard && kind_ == Kind::Loopback;  // a capture listens (nobodyHears)
  if (!options.capturePath.empty()) {
    std::string error;
    if (!capture_.open(options.capturePath, 2, rate_, error)) {
      problem_ = "audio: " + error;
      logInfo(problem_);
    }
  }
}

AudioDevice::~AudioDevice() {
  capture_.close();
  if (!context_) return;
  makeCurrent();
  for (Voice& v : voices_) {
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, 0);
    alDeleteSources(1, &v.source);
    if (v.stream.buffers[0]) alDeleteBuffers(kStreamBlocks, v.stream.buffers);
  }
  voices_.clear();
  if (!buffers_.empty()) alDeleteBuffers(static_cast<ALsizei>(buffers_.size()), buffers_.data());
  buffers_.clear();
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(ctx(context_));
  alcCloseDevice(dev(device_));
  std::erase(openDevices(), this);
}

void AudioDevice::makeCurrent() const {
  if (context_ && alcGetCurrentContext() != ctx(context_)) alcMakeContextCurrent(ctx(context_));
}

void AudioDevice::clipGone(uint32_t buffer, uint64_t deviceSerial) {
  for (AudioDevice* d : openDevices()) {
    if (d->serial_ != deviceSerial) continue;
    d->makeCurrent();
    // A clip only goes away once no voice plays it, but a released voice may still hold its
    // buffer.
    for (Voice& v : d->voices_)
      if (v.attached == buffer) {
        alSourcei(v.source, AL_BUFFER, 0);
        v.attached = 0;
      }
    alDeleteBuffers(1, &buffer);
    std::erase(d->buffers_, buffer);
  }
}

int AudioDevice::sampleFormat(int channels) const {
  if (floatBuffers_) return channels == 2 ? AL_FORMAT_STEREO_FLOAT32 : AL_FORMAT_MONO_FLOAT32;
  return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

uint32_t AudioDevice::bufferFor(const AudioClip& clip) {
  if (clip.buffer_ && clip.bufferDevice_ == serial_) return clip.buffer_;
  ALuint b = 0;
  alGenBuffers(1, &b);
  const std::vector<int16_t>& samples = clip.samples();
  if (floatBuffers_) {
    // The mixer turns 16-bit samples into floats every time it reads them (a loop at twice its
    // pitch reads twice a second's samples a second); turned once here, it only adds them. x/32768
    // is exact, so what is heard is the same.
    std::vector<float> f(samples.size());
    for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<float>(samples[i]) * (1.0f / 32768.0f);
    alBufferData(b, sampleFormat(clip.channels()), f.data(), static_cast<ALsizei>(f.size() * sizeof(float)),
                 clip.sampleRate());
  } else {
    alBufferData(b, sampleFormat(clip.channels()), samples.data(),
                 static_cast<ALsizei>(samples.size() * sizeof(int16_t)), clip.sampleRate());
  }
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &b);
    return 0;
  }
  buffers_.push_back(b);
  clip.buffer_ = b;
  clip.bufferDevice_ = serial_;
  return b;
}

int AudioDevice::acquireVoice(const AudioClip* prefer) {
  if (!context_) return -1;
  const uint32_t wanted = prefer && prefer->bufferDevice_ == serial_ ? prefer->buffer_ : 0;
  int pick = -1;
  for (size_t i = 0; i < voices_.size(); ++i) {
    const Voice& v = voices_[i];
    if (v.inUse) continue;
    if (wanted && v.attached == wanted) {
      pick = static_cast<int>(i);
      break;
    }
    // Otherwise the first free voice holding nothing, then the first free one.
    if (pick < 0 || (v.attached == 0 && voices_[pick].attached != 0)) pick = static_cast<int>(i);
  }
  if (pick >= 0) {
    voices_[pick].inUse = true;
    ++inUse_;
    return pick;
  }
  return -1;
}

// Every voice's source is made with the device: the library allocates as it makes one, and a
// pile-up that wants new voices mid-run then takes none from the heap.
void AudioDevice::makeVoices() {
  alGetError();
  while (static_cast<int>(voices_.size()) < maxVoices_) {
    ALuint s = 0;
    alGenSources(1, &s);
    if (alGetError() != AL_NO_ERROR) break;  // the library's own limit
    Voice& v = voices_.emplace_back();
    v.source = s;
    send(v, VoiceParams{}, true);
  }
  maxVoices_ = static_cast<int>(voices_.size());
}

void AudioDevice::releaseVoice(int voice) {
  if (voice < 0 || voice >= static_cast<int>(voices_.size()) || !voices_[voice].inUse) return;
  Voice& v = voices_[voice];
  makeCurrent();
  alSourceStop(v.source);
  v.inaudible = false;
  v.gamePaused = false;
  v.loopCandidate = false;
  v.shotCandidate = false;
  v.heldShot = false;
  // A whole clip's buffer stays on the stopped source for the next start of the same clip; a
  // stream's queue goes.
  if (v.stream.active || !v.attached) {
    alSourcei(v.source, AL_BUFFER, 0);
    v.attached = 0;
  }
  endStream(v);
  v.clip.reset();
  v.inUse = false;
  --inUse_;
}

void AudioDevice::send(Voice& v, const VoiceParams& p, bool force) {
  const ALuint s = v.source;
  const VoiceParams& o = v.sent;
  if (force || p.gain != o.gain) alSourcef(s, AL_GAIN, std::max(0.0f, p.gain));
  if (force || p.pitch != o.pitch) alSourcef(s, AL_PITCH, playedPitch(p));
  // A stream loops by reading its clip again: the queue itself never loops.
  const bool streamed = v.clip && v.clip->streamed();
  if (force || p.loop != o.loop) alSourcei(s, AL_LOOPING, p.loop && !streamed ? AL_TRUE : AL_FALSE);
  if (force || p.spatial != o.spatial) {
    alSourcei(s, AL_SOURCE_RELATIVE, p.spatial ? AL_FALSE : AL_TRUE);
    alSourcef(s, AL_ROLLOFF_FACTOR, p.spatial ? 1.0f : 0.0f);
    if (!p.spatial) alSource3f(s, AL_POSITION, 0, 0, 0);
  }
  if (p.spatial && (force || p.spatial != o.spatial || p.position != o.position)) {
    ALfloat pos[3];
    toAl(p.position, pos);
    alSourcefv(s, AL_POSITION, pos);
  }
  if (force || p.minDistance != o.minDistance || p.maxDistance != o.maxDistance) {
    const float minD = std::max(0.01f, p.minDistance);
    alSourcef(s, AL_REFERENCE_DISTANCE, minD);
    alSourcef(s, AL_MAX_DISTANCE, std::max(minD, p.maxDistance));
  }
  v.sent = p;
}

void AudioDevice::start(int voice, std::shared_ptr<const AudioClip> clip, const VoiceParams& params) {
  if (voice < 0 || voice >= static_cast<int>(voices_.size()) || !clip) return;
  Voice& v = voices_[voice];
  makeCurrent();
  alSourceStop(v.source);
  v.inaudible = false;
  v.gamePaused = false;
  v.loopCandidate = false;  // judged again at its next settings
  v.shotCandidate = false;
  v.heldShot = false;
  v.wanted = params;
  const uint32_t b = clip->streamed() ? 0 : bufferFor(*clip);
  // A 3D one-shot starts held (below): it takes its clip's buffer only once it is heard, so one
  // that never is costs the library nothing.
  const bool shot = b && params.spatial && !params.loop;
  if (v.stream.active || !b || (v.attached != b && !shot)) {
    alSourcei(v.source, AL_BUFFER, 0);
    v.attached = 0;
  } else if (v.attached == b) {
    alSourceRewind(v.source);  // the same clip again: it plays from its start
  }
  endStream(v);
  if (clip->streamed()) {
    v.clip = std::move(clip);
    send(v, params, false);
    alSourcei(v.source, AL_LOOPING, AL_FALSE);
    if (nobodyHears()) {
      // Nobody hears it: its place runs on the clock, and nothing is decoded or mixed. Its clip is
      // opened all the same, so one that cannot be read fails to play as it would when heard.
      if (!v.clip->openReader()) {
        v.clip = nullptr;
        return;
      }
      v.stream.active = true;
      v.stream.onClock = true;
      v.stream.clockFrames = 0;
      ++streaming_;
      return;
    }
    if (startStream(v))
      alSourcePlay(v.source);
    else
      v.clip = nullptr;
    return;
  }
  if (b && v.attached != b && !shot) {
    alSourcei(v.source, AL_BUFFER, static_cast<ALint>(b));
    v.attached = b;
  }
  v.clip = b ? std::move(clip) : nullptr;
  send(v, params, false);
  alSourcei(v.source, AL_LOOPING, params.loop ? AL_TRUE : AL_FALSE);
  if (!b) return;
  judgeAudible(v, params);
  if (v.shotCandidate) {
    // Held from its start: this frame's decision plays it if it is among the loudest.
    v.inaudible = true;
    v.heldShot = true;
    v.heldFrames = 0;
    return;
  }
  alSourcePlay(v.source);
}

bool AudioDevice::startStream(Voice& v) {
  Stream& st = v.stream;
  st.reader = v.clip->openReader();
  if (!st.reader) return false;
  if (!st.buffers[0]) {
    alGetError();
    alGenBuffers(kStreamBlocks, st.buffers);
    if (alGetError() != AL_NO_ERROR) {
      std::fill(std::begin(st.buffers), std::end(st.buffers), 0u);
      st.reader.reset();
      return false;
    }
  }
  st.active = true;
  ++streaming_;
  while (queueBlock(v)) {
  }
  if (st.queued == 0) {
    endStream(v);
    return false;
  }
  return true;
}

// Decodes the next block of the voice's clip into a free buffer and queues it; answers false when
// the queue is full or the clip has nothing more to give.
bool AudioDevice::queueBlock(Voice& v) {
  Stream& st = v.stream;
  if (st.ended || st.queued == kStreamBlocks) return false;
  const int channels = v.clip->channels();
  int got = 0;
  bool rewoundEmpty = false;  // a loop that finds nothing after rewinding has nothing at all
  while (got < kStreamBlockFrames) {
    const size_t at = static_cast<size_t>(got) * channels;
    // Music decodes to floats on its way to the mixer: no turn to 16 bits and back.
    const int n = floatBuffers_ ? st.reader->readFloat(decodedFloat_.data() + at, kStreamBlockFrames - got)
                                : st.reader->read(decoded_.data() + at, kStreamBlockFrames - got);
    if (n > 0) {
      got += n;
      rewoundEmpty = false;
      continue;
    }
    if (!v.sent.loop || rewoundEmpty) {
      st.ended = true;
      break;
    }
    st.reader->rewind();
    rewoundEmpty = true;
  }
  if (got == 0) return false;
  const int slot = (st.head + st.queued) % kStreamBlocks;
  const void* block = floatBuffers_ ? static_cast<const void*>(decodedFloat_.data()) : decoded_.data();
  const size_t sampleBytes = floatBuffers_ ? sizeof(float) : sizeof(int16_t);
  alBufferData(st.buffers[slot], sampleFormat(channels), block,
               static_cast<ALsizei>(static_cast<size_t>(got) * channels * sampleBytes), v.clip->sampleRate());
  alSourceQueueBuffers(v.source, 1, &st.buffers[slot]);
  st.queuedFrames[slot] = got;
  ++st.queued;
  return true;
}

// Takes the blocks played off the queue, refills it, and starts the voice again if it ran dry.
void AudioDevice::pumpStream(Voice& v) {
  Stream& st = v.stream;
  ALint processed = 0;
  alGetSourcei(v.source, AL_BUFFERS_PROCESSED, &processed);
  for (; processed > 0 && st.queued > 0; --processed) {
    ALuint b = 0;
    alSourceUnqueueBuffers(v.source, 1, &b);
    st.playedFrames += st.queuedFrames[st.head];
    st.head = (st.head + 1) % kStreamBlocks;
    --st.queued;
  }
  while (queueBlock(v)) {
  }
  if (st.queued == 0) {  // played to its end
    --streaming_;
    st.active = false;
    return;
  }
  ALint state = AL_STOPPED;
  alGetSourcei(v.source, AL_SOURCE_STATE, &state);
  if (state == AL_STOPPED) alSourcePlay(v.source);
}

void AudioDevice::pumpStreams() {
  if (streaming_ == 0) return;
  makeCurrent();
  for (Voice& v : voices_)
    if (v.stream.active && !v.stream.onClock) pumpStream(v);
}

bool AudioDevice::nobodyHears() const { return unheard_ && !tap_ && !capture_.isOpen(); }

// Whether some voice plays in the library (not held, not on the clock, not paused or ended).
bool AudioDevice::soundingInLibrary() const {
  bool current = false;
  for (const Voice& v : voices_) {
    if (!v.inUse || v.inaudible || v.gamePaused || v.stream.onClock) continue;
    if (v.stream.active) return true;  // a stream the library plays (it may have run dry)
    if (!current) {
      makeCurrent();
      current = true;
    }
    ALint state = AL_STOPPED;
    alGetSourcei(v.source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) return true;
  }
  return false;
}

// The streams played for nobody move on by `seconds` at their pitch, as the library would play
// them; one that does not loop ends with its clip, one that does goes round.
void AudioDevice::runClockStreams(double seconds) {
  if (!(seconds > 0) || streaming_ == 0) return;
  for (Voice& v : voices_) {
    Stream& st = v.stream;
    if (!v.inUse || !st.active || !st.onClock || v.gamePaused || !v.clip) continue;
    st.clockFrames += framesPlayed(*v.clip, v.sent, seconds);
    const auto length = static_cast<double>(v.clip->frames());
    if (st.clockFrames < length) continue;
    if (v.sent.loop && length > 0) {
      st.clockFrames = std::fmod(st.clockFrames, length);
    } else {
      st.clockFrames = length;
      st.ended = true;
      st.active = false;
      --streaming_;
    }
  }
}

// Forgets the voice's stream; its source holds no queue any more (stopped, buffer detached).
void AudioDevice::endStream(Voice& v) {
  Stream& st = v.stream;
  if (st.active) --streaming_;
  st.active = false;
  st.reader.reset();
  st.head = st.queued = 0;
  st.playedFrames = 0;
  st.ended = false;
  st.onClock = false;
  st.clockFrames = 0;
}

void AudioDevice::stop(int voice) {
  if (voice < 0 || voice >= static_cast<int>(voices_.size())) return;
  makeCurrent();
  voices_[voice].inaudible = false;
  voices_[voice].gamePaused = false;
  voices_[voice].heldShot = false;
  alSourceStop(voices_[voice].source);
  Stream& st = voices_[voice].stream;
  if (st.active) --streaming_;
  st.active = false;  // stays stopped: its queue is not refilled
}

void AudioDevice::pause(int voice) {
  if (voice < 0 || voice >= static_cast<int>(voices_.size())) return;
  makeCurrent();
  Voice& v = voices_[voice];
  v.gamePaused = true;
  // A held one-shot stays held, its place kept: it is not in the library's mix to pause.
  if (v.inaudible && v.heldShot) return;
  v.inaudible = false;  // paused for the game now, and resumed by it
  alSourcePause(v.source);
}

void AudioDevice::resume(int voice) {
  if (!isPaused(voice)) return;
  voices_[voice].gamePaused = false;
  if (voices_[voice].inaudible) return;  // a held one-shot: heard again when it is loud enough
  if (voices_[voice].stream.onClock) return;  // its clock runs again
  alSourcePlay(voices_[voice].source);
}

void AudioDevice::setParams(int voice, const VoiceParams& params) {
  if (voice < 0 || voice >= static_cast<int>(voices_.size())) return;
  Voice& v = voices_[voice];
  makeCurrent();
  v.wanted = params;
  judgeAudible(v, params);  // every frame: the listener moves too
  if (v.inaudible) {
    if (v.loopCandidate || v.shotCandidate) return;  // a held voice's settings wait until it is heard again
    unhold(v);  // no longer a voice that may be held: on at once
    return;
  }
  if (params == v.sent) return;
  send(v, params, false);
}

// What reaches the listener, as the library's clamped inverse-distance model works it out.
void AudioDevice::judgeAudible(Voice& v, const VoiceParams& p) {
  const bool whole3d = p.spatial && v.clip && !v.clip->streamed();
  v.loopCandidate = whole3d && p.loop;
  v.shotCandidate = whole3d && !p.loop;
  if (whole3d) v.heard = levelOf(p);
}

float AudioDevice::levelOf(const VoiceParams& p) const {
  const float ref = std::max(1e-3f, p.minDistance);
  const float d = std::clamp(glm::length(p.position - listenerPos_), ref, std::max(ref, p.maxDistance));
  return std::max(0.0f, p.gain) * listenerGain_ * ref / d;
}

// Pauses a playing loop in the library while the game still hears it play.
void AudioDevice::hold(Voice& v) {
  ALint state = AL_STOPPED;
  alGetSourcei(v.source, AL_SOURCE_STATE, &state);
  if (state != AL_PLAYING) return;  // ended, or paused by the game: nothing to hold
  v.heldShot = v.shotCandidate;
  if (v.heldShot) {
    ALint at = 0;
    alGetSourcei(v.source, AL_SAMPLE_OFFSET, &at);
    v.heldFrames = at;
  }
  alSourcePause(v.source);
  v.inaudible = true;
}

// Plays a held voice on, with the settings it missed: a loop from where it was held, a one-shot
// from where it has got to since.
void AudioDevice::unhold(Voice& v) {
  v.inaudible = false;
  if (!(v.wanted == v.sent)) send(v, v.wanted, false);
  if (v.heldShot && v.clip) {
    // Held from its start, it may still hold another clip's buffer.
    if (const uint32_t b = bufferFor(*v.clip); b && v.attached != b) {
      alSourcei(v.source, AL_BUFFER, static_cast<ALint>(b));
      v.attached = b;
    }
    alSourcei(v.source, AL_SAMPLE_OFFSET, static_cast<ALint>(v.heldFrames));
  }
  v.heldShot = false;
  alSourcePlay(v.source);
}

// The held one-shots play on unheard for `seconds` (at their pitch, as the library would play
// them); one whose clip is done stops, as it would have.
void AudioDevice::runHeldShots(double seconds) {
  if (!(seconds > 0)) return;
  for (Voice& v : voices_) {
    if (!v.inUse || !v.inaudible || !v.heldShot || !v.shotCandidate || v.gamePaused || !v.clip) continue;
    v.heldFrames += framesPlayed(*v.clip, v.sent, seconds);
    if (v.heldFrames >= static_cast<double>(v.clip->frames())) {
      makeCurrent();
      alSourceStop(v.source);
      v.inaudible = false;
      v.heldShot = false;
    }
  }
}

// Once a frame: the loudest heardLoops loops that are loud enough are mixed, the rest are held.
// A heard loop counts kHeardMargin louder than it is, so a held one must clearly pass it.
void AudioDevice::decideHeard() {
  ranked_.clear();
  rankedShots_.clear();
  bool any = false;
  for (size_t i = 0; i < voices_.size(); ++i) {
    Voice& v = voices_[i];
    v.chosen = false;
    if (!v.inUse || v.gamePaused) continue;
    // A one-shot gets no settings a frame (it stays where it was started): the listener moves.
    if (v.shotCandidate) judgeAudible(v, v.wanted);
    if (!v.loopCandidate && !v.shotCandidate) continue;
    any = true;
    if (v.heard >= kInaudible)
      (v.loopCandidate ? ranked_ : rankedShots_)
          .emplace_back(v.inaudible ? v.heard : v.heard * kHeardMargin, static_cast<int>(i));
  }
  if (!any) return;
  makeCurrent();
  auto choose = [this](std::vector<std::pair<float, int>>& ranked, int places) {
    const size_t keep = std::min(ranked.size(), static_cast<size_t>(places));
    if (keep < ranked.size()) {
      auto louder = [](const std::pair<float, int>& a, const std::pair<float, int>& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;  // ties by voice: repeatable
      };
      std::nth_element(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(keep), ranked.end(), louder);
    }
    for (size_t k = 0; k < keep; ++k) voices_[static_cast<size_t>(ranked[k].second)].chosen = true;
  };
  // Nobody hears the mix: no 3D sound is worth mixing, and each plays on held (a loop keeps its
  // place, a one-shot runs on the clock and ends on time), as one out of earshot does.
  const bool heard = !nobodyHears();
  choose(ranked_, heard ? heardLoops_ : 0);
  choose(rankedShots_, heard ? heardShots_ : 0);
  for (Voice& v : voices_) {
    if (!v.inUse || (!v.loopCandidate && !v.shotCandidate) || v.gamePaused) continue;
    if (v.chosen && v.inaudible) unhold(v);
    if (!v.chosen && !v.inaudible) hold(v);
  }
}

bool AudioDevice::isInaudible(int voice) const {
  return voice >= 0 && voice < static_cast<int>(voices_.size()) && voices_[voice].inaudible;
}

float AudioDevice::heardLevel(int voice) const {
  if (voice < 0 || voice >= static_cast<int>(voices_.size())) return 0;
  const Voice& v = voices_[voice];
  return v.loopCandidate || v.shotCandidate ? v.heard : 0.0f;
}

bool AudioDevice::isPlaying(int voice) const {
  if (voice < 0 || voice >= static_cast<int>(voices_.size())) return false;
  if (voices_[voice].inaudible) return !voices_[voice].gamePaused;
  if (voices_[voice].stream.onClock) return voices_[voice].stream.active && !voices_[voice].gamePaused;
  makeCurrent();
  ALint state = AL_STOPPED;
  alGetSourcei(voices_[voice].source, AL_SOURCE_STATE, &state);
  // A stream that ran dry between two refills, before its end, plays on at the next one.
  const Stream& st = voices_[voice].stream;
  return state == AL_PLAYING || (state == AL_STOPPED && st.active && !st.ended);
}

bool AudioDevice::isPaused(int voice) const {
  if (voice < 0 || voice >= static_cast<int>(voices_.size())) return false;
  if (voices_[voice].inaudible) return voices_[voice].gamePaused;
  if (voices_[voice].stream.onClock) return voices_[voice].stream.active && voices_[voice].gamePaused;
  makeCurrent();
  ALint state = AL_STOPPED;
  alGetSourcei(voices_[voice].source, AL_SOURCE_STATE, &state);
  return state == AL_PAUSED;
}

double AudioDevice::offset(int voice) const {
  if (voice < 0 || voice >= static_cast<int>(voices_.size())) return 0;
  makeCurrent();
  const Voice& v = voices_[voice];
  if (v.inaudible && v.heldShot && v.clip) return v.heldFrames / v.clip->sampleRate();
  if (v.stream.onClock && v.clip) return v.stream.clockFrames / v.clip->sampleRate();
  if (v.clip && v.clip->streamed()) {
    // The queue's offset counts from its oldest block; the blocks before it are played.
    ALint inQueue = 0;
    alGetSourcei(v.source, AL_SAMPLE_OFFSET, &inQueue);
    const int64_t length = v.clip->frames();
    int64_t at = v.stream.playedFrames + inQueue;
    if (length > 0) at %= length;
    return static_cast<double>(at) / v.clip->sampleRate();
  }
  ALfloat sec = 0;
  alGetSourcef(v.source, AL_SEC_OFFSET, &sec);
  return sec;
}

void AudioDevice::setListener(Vec3 position, Vec3 forward, Vec3 up, float gain) {
  if (!context_) return;
  makeCurrent();
  ALfloat p[3];
  toAl(position, p);
  alListenerfv(AL_POSITION, p);
  ALfloat orientation[6];
  toAl(forward, orientation);
  toAl(up, orientation + 3);
  alListenerfv(AL_ORIENTATION, orientation);
  alListenerf(AL_GAIN, std::max(0.0f, gain));
  listenerPos_ = position;
  listenerGain_ = std::max(0.0f, gain);
}

void AudioDevice::advance(double seconds) {
  if (context_) {
    decideHeard();
    runHeldShots(seconds);
    runClockStreams(seconds);
  }
  if (kind_ == Kind::Output) pumpStreams();
  if (kind_ != Kind::Loopback || !(seconds > 0)) return;
  owed_ += seconds * rate_;
  auto frames = static_cast<int64_t>(std::floor(owed_));
  owed_ -= static_cast<double>(frames);
  if (frames > 0 && nobodyHears() && !soundingInLibrary()) {
    // Nothing plays in the library and nobody listens: the mix would be silence for nobody.
    framesMixed_ += frames;
    return;
  }
  while (frames > 0) {
    const int n = static_cast<int>(std::min<int64_t>(frames, kMixBlock));
    pumpStreams();
    alcRenderSamplesSOFT(dev(device_), mix_.data(), n);
    if (capture_.isOpen()) capture_.write(mix_.data(), n);
    if (tap_) tap_(mix_.data(), n);
    framesMixed_ += n;
    frames -= n;
  }
}

}  // namespace nm
