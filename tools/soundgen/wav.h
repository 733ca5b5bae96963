#pragma once
// Writes 16-bit PCM WAV files.
#include <cstdint>
#include <string>
#include <vector>

namespace soundgen {

// `interleaved` floats in [-1, 1] (clamped), `channels` 1 or 2, at 44.1 kHz. Answers false when
// the file cannot be written.
bool writeWav(const std::string& path, const std::vector<float>& interleaved, int channels);

}  // namespace soundgen
