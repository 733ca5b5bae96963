// Writes the game's generated sounds and music:
//   soundgen OUTPUT_DIR
// makes OUTPUT_DIR/Sounds/*.wav (short one-shots, as PCM) and OUTPUT_DIR/Music/*.ogg (Ogg Vorbis).
// The same build always writes the same bytes. The build runs it; the file list here and in CMakeLists.txt must agree.
// With SOUNDGEN_LEVELS set in the environment, each song reports the level of its instrument
// groups (drums, bass, chords, lead, effects) before the mixdown, for balancing.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "sfx.h"
#include "tracks.h"
#include "ogg.h"
#include "wav.h"

namespace {

struct Output {
  const char* path;
  int channels;
  std::function<std::vector<float>()> make;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: soundgen OUTPUT_DIR\n");
    return 2;
  }
  using namespace soundgen;
  const std::filesystem::path root = argv[1];
  const std::vector<Output> outputs = {
      {"Sounds/crash1.wav", 1, [] { return crash(0); }},
      {"Sounds/crash2.wav", 1, [] { return crash(1); }},
      {"Sounds/crash3.wav", 1, [] { return crash(2); }},
      {"Sounds/crash4.wav", 1, [] { return crash(3); }},
      {"Sounds/engineLoop.wav", 1, engineLoop},
      {"Sounds/skid.wav", 1, tyreSkid},
      {"Sounds/siren.wav", 1, siren},
      {"Sounds/click.wav", 1, uiClick},
      {"Sounds/reward.wav", 1, rewardChime},
      {"Music/nightDrive.ogg", 2, nightDrive},
      {"Music/redline.ogg", 2, redline},
      {"Music/sunsetCruise.ogg", 2, sunsetCruise},
  };
  std::error_code ec;
  for (const char* dir : {"Sounds", "Music"}) {
    std::filesystem::create_directories(root / dir, ec);
    if (ec) {
      std::fprintf(stderr, "soundgen: cannot create %s: %s\n", (root / dir).c_str(), ec.message().c_str());
      return 1;
    }
  }
  // Each file on its own thread: the songs take the longest, and CI has two cores.
  std::vector<std::string> reports(outputs.size());
  std::vector<char> failed(outputs.size(), 0);
  std::vector<std::thread> workers;
  for (size_t i = 0; i < outputs.size(); ++i)
    workers.emplace_back([&, i] {
      const Output& o = outputs[i];
      const auto begin = std::chrono::steady_clock::now();
      const std::vector<float> samples = o.make();
      const std::string file = (root / o.path).string();
      const bool ogg = file.size() > 4 && file.compare(file.size() - 4, 4, ".ogg") == 0;
      failed[i] = ogg ? !writeOgg(file, samples, o.channels, 0.4f) : !writeWav(file, samples, o.channels);
      if (ogg) {
        // The music as PCM from builds before: gone, so that nothing installs it.
        std::error_code gone;
        std::filesystem::remove(file.substr(0, file.size() - 4) + ".wav", gone);
      }
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
      char line[160];
      std::snprintf(line, sizeof line, "soundgen: %-24s %6.1f s  (%.0f ms)", o.path,
                    samples.size() / o.channels / 44100.0, ms);
      reports[i] = failed[i] ? "soundgen: cannot write " + file : line;
    });
  for (auto& w : workers) w.join();
  int status = 0;
  for (size_t i = 0; i < outputs.size(); ++i) {
    std::printf("%s\n", reports[i].c_str());
    if (failed[i]) status = 1;
  }
  return status;
}
