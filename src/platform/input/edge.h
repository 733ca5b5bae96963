#pragma once
// A button's state as one frame sees it, from the raw up/down changes that arrive between frames.
// A press and release that both arrive before one sample still show: down (and held) in that
// frame, up in the next, so a quick tap (or a scripted press and release) is never lost.
namespace nm {

struct ButtonEdge {
  bool raw = false;        // the device's state now
  bool sawPress = false;   // a press arrived since the last sample
  bool held = false;       // as of the last sample
  bool down = false;       // went down in the sampled frame
  bool up = false;         // went up in the sampled frame
  bool pendingRelease = false;

  void set(bool isDown) {
    if (isDown && !raw) sawPress = true;
    raw = isDown;
  }
  void sample() {
    down = up = false;
    if (held) {
      if (!raw) {
        held = false;
        up = true;
      }
      pendingRelease = false;
    } else if (raw || sawPress) {
      held = down = true;
      pendingRelease = !raw;
    }
    sawPress = false;
  }
  void clear() { *this = ButtonEdge{}; }
};

}  // namespace nm
