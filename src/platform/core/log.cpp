/*
 * Keeps each line in memory first, then prints it to the open log file or, without one, to stderr
 * unless that is switched off.
 */
#include "platform/core/log.h"

#include <cstdio>

namespace nm {
namespace {
std::vector<std::string>& lines() {
  // Made on first use, so a line logged during static start-up finds the list ready.
  static std::vector<std::string> all;
  return all;
}
bool toStderr = true;
std::FILE* file = nullptr;
}  // namespace

void logInfo(std::string_view line) {
  lines().emplace_back(line);
  if (file) {
    // A string_view need not end in a zero byte, so its length is passed too.
    std::fprintf(file, "%.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(file);  // a crash keeps what led to it
  } else if (toStderr) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  }
}

const std::vector<std::string>& logLines() { return lines(); }
void clearLog() { lines().clear(); }
void setLogToStderr(bool on) { toStderr = on; }

bool setLogFile(const std::string& path) {
  if (file) std::fclose(file);
  file = nullptr;
  if (path.empty()) return true;
  file = std::fopen(path.c_str(), "w");
  return file != nullptr;
}

}  // namespace nm
