/*
 * Calls frame back to back; any pacing must come from inside it.
 */
#include "platform/app/main_loop.h"

namespace nm {

void runMainLoop(std::function<bool()> frame) {
  while (frame()) {
  }
}

}  // namespace nm
