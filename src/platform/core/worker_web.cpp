#include "platform/core/worker.h"

namespace nm {

// The page has one thread: the job is done before the caller goes on, which the caller sees as a
// worker that finished at once.
std::thread startWorker(std::function<void()> job) {
  job();
  return {};
}

}  // namespace nm
