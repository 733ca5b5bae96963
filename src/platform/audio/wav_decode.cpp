// RIFF/WAVE reader: PCM 8, 16, 24 and 32-bit, IEEE float 32 and 64, plain or extensible headers,
// mono or stereo. Unknown chunks are skipped; everything is converted to 16-bit.
#include <cmath>
#include <cstring>

#include "platform/audio/audio_clip.h"

namespace nm {

namespace {

// The top byte is made unsigned before its shift: as an int, a byte of 0x80 or more moved up 24
// bits would run into the sign bit.
uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

int16_t fromFloat(double v) {
  if (!(v == v)) return 0;  // NaN
  const double s = std::round(v * 32767.0);
  return static_cast<int16_t>(s > 32767 ? 32767 : (s < -32768 ? -32768 : s));
}

}  // namespace

// Walks the chunks for the format and the samples, checks the format fields, then converts. Each
// failure returns null with `error` starting with `where`; on success `error` is left as it was.
std::shared_ptr<AudioClip> decodeWav(const std::vector<uint8_t>& b, const std::string& where, std::string& error) {
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
    error = where + ": not a WAV file (no RIFF/WAVE header)";
    return nullptr;
  }
  const uint8_t* fmt = nullptr;
  uint32_t fmtSize = 0;
  const uint8_t* data = nullptr;
  uint32_t dataSize = 0;
  size_t at = 12;
  // Eight bytes must remain for the chunk's id and size, which also keeps `available` from
  // wrapping below zero.
  while (at + 8 <= b.size()) {
    const uint8_t* chunk = b.data() + at;
    const uint32_t size = le32(chunk + 4);
    const size_t body = at + 8;
    const size_t available = b.size() - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size > available) break;
      fmt = chunk + 8;
      fmtSize = size;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data = chunk + 8;
      // A writer that never patched its sizes leaves 0 or too much: take what the file holds.
      dataSize = (size == 0 || size > available) ? static_cast<uint32_t>(available) : size;
      // The walk ends at the samples, so a format chunk has to come before them to be seen.
      break;
    }
    // Chunks are padded to an even length: a size of 5 moves on by 8 + 5 + 1 = 14 bytes.
    at = body + size + (size & 1);
  }
  // Sixteen bytes cover the fixed fields read below, the last being the sample size at offset 14.
  if (!fmt || fmtSize < 16) {
    error = where + ": WAV file has no format chunk";
    return nullptr;
  }
  if (!data) {
    error = where + ": WAV file has no data chunk (truncated?)";
    return nullptr;
  }
  uint16_t format = le16(fmt);
  const int channels = le16(fmt + 2);
  const int rate = static_cast<int>(le32(fmt + 4));
  const int bits = le16(fmt + 14);
  if (format == 0xFFFE && fmtSize >= 26) format = le16(fmt + 24);  // extensible: the sub-format's tag
  const bool isFloat = format == 3;
  if (format != 1 && !isFloat) {
    error = where + ": unsupported WAV encoding " + std::to_string(format) + " (PCM or float only)";
    return nullptr;
  }
  if (channels != 1 && channels != 2) {
    error = where + ": " + std::to_string(channels) + " channels (mono or stereo only)";
    return nullptr;
  }
  if (rate < 1000 || rate > 192000) {
    error = where + ": implausible sample rate " + std::to_string(rate);
    return nullptr;
  }
  // This check also keeps `bytesPer` from being 0 in the divisions below.
  const bool bitsOk = isFloat ? (bits == 32 || bits == 64) : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
  if (!bitsOk) {
    error = where + ": unsupported sample size of " + std::to_string(bits) + " bits";
    return nullptr;
  }
  const size_t bytesPer = bits / 8;
  // Counts samples over both channels and drops a partial last frame: 11 bytes of 16-bit stereo
  // give 5 samples, then 2 frames, so 4.
  const size_t count = dataSize / bytesPer / channels * channels;
  if (count == 0) {
    error = where + ": WAV file holds no samples";
    return nullptr;
  }
  std::vector<int16_t> out(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = data + i * bytesPer;
    if (!isFloat && bits == 16) {
      out[i] = static_cast<int16_t>(le16(p));
    } else if (isFloat) {
      if (bits == 32) {
        float f;
        std::memcpy(&f, p, 4);
        out[i] = fromFloat(f);
      } else {
        double d;
        std::memcpy(&d, p, 8);
        out[i] = fromFloat(d);
      }
    } else if (bits == 8) {
      // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
      // 32512.
      out[i] = static_cast<int16_t>((int(p[0]) - 128) << 8);
    } else if (bits == 24) {
      // Keeps the upper two of the three bytes; the lowest is dropped without rounding.
      out[i] = static_cast<int16_t>(le16(p + 1));
    } else {
      out[i] = static_cast<int16_t>(le16(p + 2));
    }
  }
  return std::make_shared<AudioClip>(std::move(out), channels, rate, where);
}

}  // namespace nm
