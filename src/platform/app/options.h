#pragma once
// What the command line sets. Kept free of the parser so tests can build options directly.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace nm {

class Engine;

struct RunOptions {
  std::optional<std::string> scene;  // by name; track scenes are named "1", "2", ...
  std::optional<int> sceneIndex;     // by build index
  std::string store;                 // empty: the default save file
  std::string content;               // content folder
  std::optional<uint64_t> seed;
  bool headless = false;
  std::optional<int> frames;
  double dt = 1.0 / 60.0;
  std::string input;       // scripted input, JSON
  std::string dump;        // state at exit, JSON
  std::string screenshot;  // final frame, PNG
  std::string audioOut;    // what was heard, WAV (headless)
  bool autopilot = false;
  int width = 1280;
  int height = 720;
  // Benchmarks and tools: called once the first scene has loaded, before its first frame.
  std::function<void(Engine&)> onSceneLoaded;
};

// Checks combinations the parser cannot: answers an error text, empty when fine.
std::string validate(const RunOptions& o);

}  // namespace nm
