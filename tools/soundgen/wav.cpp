/*
 * Writes a 44-byte header, then the samples as one block of 16-bit integers.
 */
#include "wav.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace soundgen {

bool writeWav(const std::string& path, const std::vector<float>& s, int channels) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const uint32_t rate = 44100;
  const uint32_t bytes = static_cast<uint32_t>(s.size() * 2);
  auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
  auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
  std::fwrite("RIFF", 1, 4, f);
  // Counts what follows this field: 44 header bytes less the first 8, plus samples.
  u32(36 + bytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);
  u16(static_cast<uint16_t>(channels));
  u32(rate);
  u32(rate * channels * 2);
  u16(static_cast<uint16_t>(channels * 2));
  u16(16);
  std::fwrite("data", 1, 4, f);
  u32(bytes);
  std::vector<int16_t> pcm(s.size());
  // Clamping first keeps the product within int16_t: 1.5 gives 32767, -1.0 gives -32767.
  for (size_t i = 0; i < s.size(); ++i)
    pcm[i] = static_cast<int16_t>(std::lround(std::clamp(static_cast<double>(s[i]), -1.0, 1.0) * 32767));
  const bool ok = std::fwrite(pcm.data(), 2, pcm.size(), f) == pcm.size();
  // fclose runs first, so a short write still closes the file and a failed flush answers false.
  return std::fclose(f) == 0 && ok;
}

}  // namespace soundgen
