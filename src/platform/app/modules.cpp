// The one place that knows every engine area and game folder: it registers their component
// types and adds their systems for a run.
#include "platform/app/platform.h"
#include "platform/data/content.h"

namespace nm {

void registerAllTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  registerPrefabLoader();
}

std::string buildPlatform(Engine&, const RunOptions& options, Platform&) {
  if (!options.headless) return "this build has no window yet: run with --headless --frames N";
  return {};
}

}  // namespace nm
