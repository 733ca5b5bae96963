// Ogg Vorbis through stb_vorbis. This file is the one place its implementation is compiled.
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/audio/audio_clip.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-value"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wtype-limits"
#if defined(__clang__)
#pragma GCC diagnostic ignored "-Wunknown-warning-option"
#endif
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wcast-function-type"
#endif
// A stream reads its file a byte at a time; each decoder owns its FILE alone, so the locked
// fgetc (a call and a lock a byte, ~1% of a fast-forwarded headless run) can be the inline one.
#define fgetc(f) getc_unlocked(f)
#include <stb/stb_vorbis.h>
#undef fgetc
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace nm {

namespace {

class OggReader final : public ClipReader {
 public:
  explicit OggReader(stb_vorbis* v, std::vector<char> arena = {})
      : arena_(std::move(arena)), v_(v), channels_(stb_vorbis_get_info(v).channels) {}
  ~OggReader() override { stb_vorbis_close(v_); }
  int read(int16_t* out, int frames) override { return fill(out, frames, stb_vorbis_get_samples_short_interleaved); }
  int readFloat(float* out, int frames) override { return fill(out, frames, stb_vorbis_get_samples_float_interleaved); }
  void rewind() override { stb_vorbis_seek_start(v_); }

  // Opens `file` with the decoder's memory in one block of `arenaBytes` (none: as it goes).
  static std::unique_ptr<ClipReader> open(const std::string& file, size_t arenaBytes) {
    int err = 0;
    if (arenaBytes > 0 && arenaBytes < (size_t(1) << 30)) {
      std::vector<char> arena(arenaBytes);
      stb_vorbis_alloc alloc{arena.data(), static_cast<int>(arena.size())};
      if (stb_vorbis* v = stb_vorbis_open_filename(file.c_str(), &err, &alloc))
        return std::make_unique<OggReader>(v, std::move(arena));
    }
    stb_vorbis* v = stb_vorbis_open_filename(file.c_str(), &err, nullptr);
    return v ? std::make_unique<OggReader>(v) : nullptr;
  }

 private:
  // The decoder answers a packet at a time: ask until the span is full or the stream ends.
  template <class T, class Decode>
  int fill(T* out, int frames, Decode decode) {
    int total = 0;
    while (total < frames) {
      const int n = decode(v_, channels_, out + static_cast<size_t>(total) * channels_, (frames - total) * channels_);
      if (n <= 0) break;
      total += n;
    }
    return total;
  }

  std::vector<char> arena_;  // where the decoder lives, when it was given one
  stb_vorbis* v_;
  int channels_;
};

stb_vorbis* openVorbis(const std::vector<uint8_t>& bytes) {
  if (bytes.size() > 0x7fffffff) return nullptr;
  int err = 0;
  return stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &err, nullptr);
}

}  // namespace

std::unique_ptr<ClipReader> openOggReader(const std::vector<uint8_t>& bytes) {
  stb_vorbis* v = openVorbis(bytes);
  return v ? std::make_unique<OggReader>(v) : nullptr;
}

std::unique_ptr<ClipReader> openOggFileReader(const std::string& file, size_t arenaBytes) {
  return OggReader::open(file, arenaBytes);
}

namespace {

// Answers the length in frames of a readable mono or stereo stream, or 0.
int64_t streamFrames(stb_vorbis* v, int& channels, int& rate) {
  const stb_vorbis_info info = stb_vorbis_get_info(v);
  channels = info.channels;
  rate = static_cast<int>(info.sample_rate);
  if ((channels != 1 && channels != 2) || rate <= 0) return 0;
  return static_cast<int64_t>(stb_vorbis_stream_length_in_samples(v));
}

bool longEnoughToStream(int64_t frames, int channels) {
  return static_cast<uint64_t>(frames) * channels * sizeof(int16_t) > AudioClip::kStreamAboveBytes;
}

}  // namespace

std::shared_ptr<AudioClip> longOggOnDisk(const std::string& file) {
  int err = 0;
  stb_vorbis* v = stb_vorbis_open_filename(file.c_str(), &err, nullptr);
  if (!v) return nullptr;
  int channels = 0, rate = 0;
  const int64_t frames = streamFrames(v, channels, rate);
  // What this decoder took, so that the ones that play it take it in one block, not in hundreds.
  const stb_vorbis_info info = stb_vorbis_get_info(v);
  const size_t decoderBytes = size_t(info.setup_memory_required) + info.setup_temp_memory_required +
                              info.temp_memory_required + 4096;
  stb_vorbis_close(v);
  return longEnoughToStream(frames, channels) ? AudioClip::oggOnDisk(file, frames, channels, rate, decoderBytes)
                                              : nullptr;
}

std::shared_ptr<AudioClip> decodeOgg(const std::vector<uint8_t>& bytes, const std::string& where, std::string& error) {
  if (bytes.size() > 0x7fffffff) {
    error = where + ": file too large";
    return nullptr;
  }
  // Long files (music) stay as they are and are decoded as they play; the headers and the length
  // are read now, so a file that is no Ogg Vorbis is refused here all the same.
  if (stb_vorbis* v = openVorbis(bytes)) {
    int channels = 0, rate = 0;
    const int64_t frames = streamFrames(v, channels, rate);
    stb_vorbis_close(v);
    if (longEnoughToStream(frames, channels))
      return std::make_shared<AudioClip>(std::vector<uint8_t>(bytes), frames, channels, rate, where);
  }
  int channels = 0, rate = 0;
  short* decoded = nullptr;
  const int frames = stb_vorbis_decode_memory(bytes.data(), static_cast<int>(bytes.size()), &channels, &rate, &decoded);
  if (frames < 0 || !decoded) {
    if (decoded) std::free(decoded);
    error = where + ": not a readable Ogg Vorbis file";
    return nullptr;
  }
  if (channels != 1 && channels != 2) {
    std::free(decoded);
    error = where + ": " + std::to_string(channels) + " channels (mono or stereo only)";
    return nullptr;
  }
  if (frames == 0) {
    std::free(decoded);
    error = where + ": Ogg Vorbis file holds no samples";
    return nullptr;
  }
  std::vector<int16_t> samples(decoded, decoded + static_cast<size_t>(frames) * channels);
  std::free(decoded);
  return std::make_shared<AudioClip>(std::move(samples), channels, rate, where);
}

}  // namespace nm
