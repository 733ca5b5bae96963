#pragma once
// Opens a link the engine has checked (http or https) with the platform's own means: the desktop's
// link handler, or a new tab of the browser the game runs in. Answers false when that failed.
#include <string>

namespace nm {

bool openSystemLink(const std::string& url);

}  // namespace nm
