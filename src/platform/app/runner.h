#pragma once
#include "platform/app/options.h"

namespace nm {

// Runs the game (windowed, or headless for tests and automation). Answers the exit code: 0, or
// 1 after printing one message for a bad argument or a content error.
int runGame(const RunOptions& options);

class JsonContent;
class Store;
// The quality level a run opens at. The menu applies the saved "qualitylevel" as it starts (0
// when none is saved, the nearest level when it has none such); a run that opens at the app's
// first scene, the boot screen on its way to the menu, takes that level from the start, so that
// what the boot screen draws while it waits is drawn with the menu's settings (its hidden warm-up
// then readies the menu's first frame). Any other first scene opens at the content's default.
int openingQualityLevel(const JsonContent& content, const Store& store, bool opensAtFirstScene);

}  // namespace nm
