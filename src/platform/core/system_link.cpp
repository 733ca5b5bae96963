#include "platform/core/system_link.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace nm {

bool openSystemLink(const std::string& url) {
  // Spawned directly, never through a shell, so nothing in the link is interpreted.
  pid_t pid;
  char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
  // Reaped when it ends (the opener hands the link on and exits), so no zombie is left.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

}  // namespace nm
