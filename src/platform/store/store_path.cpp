#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/store/store.h"

namespace nm {
namespace {

std::filesystem::path homeDir() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
  return {};
}

}  // namespace

std::string defaultStorePath() {
  namespace fs = std::filesystem;
  fs::path base;
  // Like every XDG variable, a relative XDG_DATA_HOME is meant to be ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else {
    base = homeDir() / ".local" / "share";
  }
  const fs::path dir = base / "nearmiss";
  std::error_code ec;
  fs::create_directories(dir, ec);  // on failure the store says so when it opens the file
  return (dir / "save.db").string();
}

}  // namespace nm
