// Ogg Vorbis through stb_vorbis. This file is the one place its implementation is compiled.
#include <cstdlib>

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
#define STB_VORBIS_NO_STDIO
#include <stb/stb_vorbis.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace nm {

std::shared_ptr<AudioClip> decodeOgg(const std::vector<uint8_t>& bytes, const std::string& where, std::string& error) {
  if (bytes.size() > 0x7fffffff) {
    error = where + ": file too large";
    return nullptr;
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
