// The browser's frame loop: the page's animation frames (requestAnimationFrame) step the game.
#include <emscripten/emscripten.h>

#include "platform/app/main_loop.h"

namespace nm {

namespace {

std::function<bool()>& currentFrame() {
  static std::function<bool()> frame;
  return frame;
}

void step() {
  const bool goOn = currentFrame()();
  // The page reads how far the game has come: frames shown, and when the first one was.
  EM_ASM({
    Module.frames = (Module.frames || 0) + 1;
    if (Module.frames === 1) {
      Module.firstFrameMs = performance.now();
      if (Module.onFirstFrame) Module.onFirstFrame();
    }
  });
  if (!goOn) {
    emscripten_cancel_main_loop();
    // The page shows that the game has stopped rather than freezing on its last frame.
    EM_ASM({
      if (Module.onGameStopped) Module.onGameStopped();
    });
  }
}

}  // namespace

void runMainLoop(std::function<bool()> frame) {
  currentFrame() = std::move(frame);
  // Paced by the display (0 frames per second: every animation frame); the call unwinds to the
  // browser and keeps the caller's stack in place.
  emscripten_set_main_loop(step, 0, 1);
}

}  // namespace nm
