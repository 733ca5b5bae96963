// Fuzzes the store's open-and-read: the input is the save file's bytes. The store must answer
// every key without crashing, whatever the file holds, and a second open must agree.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/log.h"
#include "platform/store/store.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fs::path dir = [] {
    nm::setLogToStderr(false);  // every broken file is logged; the log is cleared below
    return fs::temp_directory_path() / ("nearmiss-fuzz-store-" + std::to_string(::getpid()));
  }();
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "save.db";
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  {
    nm::Store store(file.string());
    for (const auto& e : store.entries()) {
      store.hasKey(e.key);
      if (e.isFloat) store.getFloat(e.key); else store.getInt(e.key);
    }
    store.setInt("fuzz", 1);
  }
  nm::Store again(file.string());
  if (again.getInt("fuzz") != 1 && !again.inMemoryOnly()) std::abort();  // a write was lost
  nm::clearLog();
  return 0;
}
