#pragma once
// Where the game's content lies when the command line does not say.
#include <string>

namespace nm {

// The installed content beside the running program (<prefix>/share/nearmiss/content for a
// program in <prefix>/bin), when there is one; otherwise `fallback` (the source tree's content,
// for a program run from its build tree).
std::string defaultContentDir(const std::string& fallback);

}  // namespace nm
