#pragma once
// A sound in memory: 16-bit PCM, mono or stereo, at its own sample rate. Mono clips can be placed
// in the world; stereo clips always play as they are (music). Clips are shared resources
// (nm::Asset<AudioClip>), loaded from ".wav" (PCM 8/16/24/32-bit, float) or ".ogg" (Vorbis).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nm {

class AudioClip {
 public:
  // `samples` interleaved by channel; `channels` is 1 or 2.
  AudioClip(std::vector<int16_t> samples, int channels, int sampleRate, std::string name = {});
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int sampleRate() const { return sampleRate_; }
  // Sample frames (one sample per channel each).
  int64_t frames() const { return static_cast<int64_t>(samples_.size()) / channels_; }
  // Length in seconds at pitch 1.
  double length() const { return static_cast<double>(frames()) / sampleRate_; }
  const std::vector<int16_t>& samples() const { return samples_; }

 private:
  friend class AudioDevice;
  std::vector<int16_t> samples_;
  int channels_;
  int sampleRate_;
  std::string name_;
  // The device buffer made from this clip, valid while `bufferDevice_` is the open device's serial.
  mutable uint32_t buffer_ = 0;
  mutable uint64_t bufferDevice_ = 0;
};

// Reads a clip from a file, by its content (RIFF/WAVE or Ogg Vorbis), whatever its extension.
// Answers nullptr with `error` naming the file and the problem.
std::shared_ptr<AudioClip> loadAudioClip(const std::string& file, std::string& error);

// Decoders over bytes in memory; `where` names the source in messages.
std::shared_ptr<AudioClip> decodeWav(const std::vector<uint8_t>& bytes, const std::string& where, std::string& error);
std::shared_ptr<AudioClip> decodeOgg(const std::vector<uint8_t>& bytes, const std::string& where, std::string& error);

}  // namespace nm
