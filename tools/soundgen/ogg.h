#pragma once
// Writes Ogg Vorbis files (the music: a tenth of its size as PCM).
#include <string>
#include <vector>

namespace soundgen {

// `interleaved` floats in [-1, 1] (clamped), `channels` 1 or 2, at 44.1 kHz, encoded at variable
// bit rate of `quality` (-0.1 .. 1). The same samples always give the same bytes. Answers false
// when the file cannot be written or the encoder refuses the settings.
bool writeOgg(const std::string& path, const std::vector<float>& interleaved, int channels, float quality);

}  // namespace soundgen
