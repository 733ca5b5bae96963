/*
 * Streams float samples to disk as 16-bit PCM behind a 44-byte header. open() writes that header
 * with zero sizes, write() converts and appends in blocks through scratch_, and patchHeader()
 * rewrites the header from frames_, both during writing and from close().
 */
#include "platform/audio/wav_writer.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstring>

namespace nm {

namespace {

void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Fills exactly 44 bytes. The size at offset 4 leaves out the first 8 bytes of the file, hence 36
// plus the data; the byte rate for 44100 Hz stereo is 44100 * 2 * 2 = 176400.
void header(uint8_t* h, int channels, int rate, uint32_t dataBytes) {
  std::memcpy(h, "RIFF", 4);
  put32(h + 4, 36 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 16);
  put16(h + 20, 1);
  put16(h + 22, static_cast<uint16_t>(channels));
  put32(h + 24, static_cast<uint32_t>(rate));
  put32(h + 28, static_cast<uint32_t>(rate * channels * 2));
  put16(h + 32, static_cast<uint16_t>(channels * 2));
  put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  put32(h + 40, dataBytes);
}

}  // namespace

bool WavWriter::open(const std::string& path, int channels, int sampleRate, std::string& error) {
  // Finishes a file still open from before, whose handle would otherwise be lost.
  close();
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    error = "cannot write the audio file \"" + path + "\": " + std::strerror(errno);
    return false;
  }
  channels_ = channels;
  frames_ = 0;
  uint8_t h[44];
  header(h, channels, sampleRate, 0);
  std::fwrite(h, 1, sizeof h, file_);
  rate_ = sampleRate;
  return true;
}

void WavWriter::write(const float* in, int64_t frames) {
  if (!file_) return;
  const int64_t total = frames * channels_;
  const int64_t chunk = static_cast<int64_t>(sizeof scratch_ / sizeof scratch_[0]);
  for (int64_t at = 0; at < total; at += chunk) {
    const int64_t n = std::min(chunk, total - at);
    for (int64_t i = 0; i < n; ++i) {
      const float v = std::clamp(in[at + i], -1.0f, 1.0f);
      scratch_[i] = static_cast<int16_t>(std::lround(v * 32767.0f));
    }
    std::fwrite(scratch_, sizeof(int16_t), static_cast<size_t>(n), file_);
  }
  // Whole seconds before and after are compared: at 44100 Hz, going from 44000 to 44200 frames
  // changes 0 to 1 and patches once.
  const int64_t before = frames_;
  frames_ += frames;
  // The header is brought up to date once a second, so a run that never closes the file still
  // leaves a readable one.
  if (before / rate_ != frames_ / rate_) patchHeader();
}

void WavWriter::patchHeader() {
  const uint64_t bytes = static_cast<uint64_t>(frames_) * channels_ * 2;
  uint8_t h[44];
  // Capped so that adding 36 in header() cannot wrap past 32 bits.
  header(h, channels_, rate_, static_cast<uint32_t>(std::min<uint64_t>(bytes, 0xffffffffu - 36)));
  // The write position is put back afterwards, so the next samples go on at the end.
  const long at = std::ftell(file_);
  std::fseek(file_, 0, SEEK_SET);
  std::fwrite(h, 1, sizeof h, file_);
  std::fseek(file_, at, SEEK_SET);
}

void WavWriter::close() {
  if (!file_) return;
  patchHeader();
  std::fclose(file_);
  file_ = nullptr;
}

}  // namespace nm
