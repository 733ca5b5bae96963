// Fuzzes the input-script reader: the input is a script file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/app/script.h"
#include "platform/core/log.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Made once per process; the process id in the name keeps fuzzers running side by side off each
  // other's file.
  static const fs::path file = [] {
    nm::setLogToStderr(false);
    return fs::temp_directory_path() / ("nearmiss-fuzz-script-" + std::to_string(::getpid()) + ".json");
  }();
  // The stream is a temporary, closed at the end of this statement, so the bytes are written out
  // before loadScript opens the file.
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  std::vector<nm::ScriptEvent> events;
  std::string error;
  nm::loadScript(file.string(), events, error);
  nm::clearLog();
  return 0;
}
