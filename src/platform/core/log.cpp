#include "platform/core/log.h"

#include <cstdio>

namespace nm {
namespace {
std::vector<std::string>& lines() {
  static std::vector<std::string> all;
  return all;
}
bool toStderr = true;
}  // namespace

void logInfo(std::string_view line) {
  lines().emplace_back(line);
  if (toStderr) std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

const std::vector<std::string>& logLines() { return lines(); }
void clearLog() { lines().clear(); }
void setLogToStderr(bool on) { toStderr = on; }

}  // namespace nm
