#pragma once
// The information log: one line per call, to stderr and to an in-memory list that a headless run
// dumps at exit. Main thread only; other threads hand their lines to the main thread first.
#include <string>
#include <string_view>
#include <vector>

namespace nm {

void logInfo(std::string_view line);

// Every line logged since start-up (or since clearLog), oldest first.
const std::vector<std::string>& logLines();
void clearLog();

// When false, lines are kept but not printed (tests that expect errors keep their output clean).
void setLogToStderr(bool on);

}  // namespace nm
