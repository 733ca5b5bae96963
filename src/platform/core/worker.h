#pragma once
// Work the engine hands off the main thread (reading and parsing a scene file). Where the
// platform has threads it runs on a thread of its own; a browser page without threads runs it at
// once, on the calling thread, and the thread answered is empty (not joinable).
#include <functional>
#include <thread>

namespace nm {

std::thread startWorker(std::function<void()> job);

}  // namespace nm
