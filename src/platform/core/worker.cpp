/*
 * Starts a thread that the caller must join or detach.
 */
#include "platform/core/worker.h"

namespace nm {

std::thread startWorker(std::function<void()> job) { return std::thread(std::move(job)); }

}  // namespace nm
