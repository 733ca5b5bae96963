/*
 * Finds the content directory from the running program's own path.
 */
#include "platform/app/content_path.h"

#include <filesystem>
#include <system_error>

namespace nm {

std::string defaultContentDir(const std::string& fallback) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fallback;
  // The first parent_path drops the program's name, the second its folder: /opt/g/bin/game gives
  // /opt/g/share/nearmiss/content.
  const fs::path installed = exe.parent_path().parent_path() / "share" / "nearmiss" / "content";
  if (fs::is_regular_file(installed / "project.json", ec)) return installed.string();
  return fallback;
}

}  // namespace nm
