#include <emscripten/emscripten.h>

#include "platform/core/system_link.h"

namespace nm {

// A new tab. The link goes to window.open as a string, never as code. With "noopener" the browser
// answers null even when the tab opened, so there is nothing to check; a blocked pop-up is the
// browser's to report.
bool openSystemLink(const std::string& url) {
  EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener"); }, url.c_str());
  return true;
}

}  // namespace nm
