#pragma once
// Resumable routines: C++20 coroutines that the engine resumes once per frame, after the
// per-frame steps, or once a wait in game time has passed. A wait in game time stretches across
// a pause: at time scale 0 the game clock stands still and so does the wait.
//
//   nm::Routine ShowReward() {
//     label->setActive(true);
//     co_await nm::WaitForSeconds{1.0f};
//     label->setActive(false);
//   }
//   startRoutine(ShowReward());
//
// A routine runs up to its first co_await inside startRoutine. It stops when it returns, when its
// component is destroyed, or when the component's object is deactivated.
#include <coroutine>
#include <cstddef>
#include <exception>
#include <utility>

namespace nm {

struct WaitForSeconds {
  float seconds = 0;  // game time
};
struct NextFrame {};

// Coroutine frames come from a small pool of recycled blocks, so that starting a routine in the
// middle of a run (a reward label shown for a second) allocates nothing once the game has warmed
// up. Main thread only, like everything that starts routines.
void* allocateRoutineFrame(std::size_t size);
void freeRoutineFrame(void* p, std::size_t size) noexcept;

class Routine {
 public:
  struct promise_type {
    static void* operator new(std::size_t size) { return allocateRoutineFrame(size); }
    static void operator delete(void* p, std::size_t size) noexcept { freeRoutineFrame(p, size); }

    // Game-clock time at which the routine may resume; below 0 means "next frame".
    double wakeAt = -1;
    bool wantsTime = false;
    float waitSeconds = 0;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
    std::suspend_always await_transform(WaitForSeconds w) {
      wantsTime = true;
      waitSeconds = w.seconds;
      return {};
    }
    std::suspend_always await_transform(NextFrame) {
      wantsTime = false;
      return {};
    }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { reset(); }

  Handle release() { return std::exchange(h_, {}); }

 private:
  void reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

}  // namespace nm
