#pragma once
// Writes 16-bit PCM WAV files as the samples come, and fixes the header sizes when closed.
#include <cstdint>
#include <cstdio>
#include <string>

namespace nm {

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter() { close(); }
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Answers false with `error` naming the file when it cannot be created.
  bool open(const std::string& path, int channels, int sampleRate, std::string& error);
  bool isOpen() const { return file_ != nullptr; }
  // Interleaved float samples in [-1, 1] (clamped); `frames` frames of `channels` samples.
  void write(const float* interleaved, int64_t frames);
  int64_t framesWritten() const { return frames_; }
  // Completes the header (it is also brought up to date after each second of sound). Safe to
  // call twice.
  void close();

 private:
  void patchHeader();
  std::FILE* file_ = nullptr;
  int channels_ = 2;
  int rate_ = 44100;
  int64_t frames_ = 0;
  int16_t scratch_[4096];
};

}  // namespace nm
