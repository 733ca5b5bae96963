#pragma once
// The information log: one line per call, to an in-memory list that a headless run dumps at exit,
// and to the log file when the app has opened one (else to stderr). Main thread only; other
// threads hand their lines to the main thread first.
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

// From now on lines go to this file (started afresh) instead of stderr; an empty path closes it.
// Answers false, and keeps writing to stderr, when the file cannot be opened.
bool setLogFile(const std::string& path);

}  // namespace nm
