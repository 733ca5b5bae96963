#pragma once
#include "platform/app/options.h"

namespace nm {

// Runs the game (windowed, or headless for tests and automation). Answers the exit code: 0, or
// 1 after printing one message for a bad argument or a content error.
int runGame(const RunOptions& options);

}  // namespace nm
