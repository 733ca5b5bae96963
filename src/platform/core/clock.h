#pragma once
// The game clock and the fixed physics step.
#include <cstdint>

namespace nm {

// Counts how many fixed steps a frame owes. Catch-up is capped so that a long frame (a hitch, a
// debugger pause) does not make the next frames slower still: the owed time beyond the cap is
// dropped.
class FixedStepper {
 public:
  explicit FixedStepper(double step = 0.02, int maxSteps = 8) : step_(step), maxSteps_(maxSteps) {}
  // Adds game time and answers how many fixed steps to run now.
  int advance(double gameDelta);
  double step() const { return step_; }
  double owed() const { return accumulator_; }
  void reset() { accumulator_ = 0; }

 private:
  double step_;
  int maxSteps_;
  double accumulator_ = 0;
};

class Clock {
 public:
  static constexpr double kFixedStep = 0.02;
  // A frame is never taken as longer than this, so a hitch does not teleport the game.
  static constexpr double kMaxFrame = 1.0 / 3.0;

  // Game clock in seconds: stands still at time scale 0.
  double time() const { return time_; }
  // The scaled length of this frame in seconds; the fixed step inside a physics step.
  float deltaTime() const { return inFixedStep_ ? static_cast<float>(kFixedStep) : deltaTime_; }
  float unscaledDeltaTime() const { return unscaledDelta_; }
  float fixedDeltaTime() const { return static_cast<float>(kFixedStep); }
  double realtimeSinceStartup() const { return realtime_; }
  uint64_t frameCount() const { return frameCount_; }
  // Shared state: whoever writes last wins. Negative values are taken as 0.
  float timeScale() const { return timeScale_; }
  void setTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
  bool inFixedStep() const { return inFixedStep_; }

  // Engine use.
  void beginFrame(double realDelta);
  // A frame while the game is suspended: real time passes (unscaledDeltaTime), game time not.
  void beginSuspendedFrame(double realDelta);
  void endFrame() { ++frameCount_; }
  void setInFixedStep(bool on) { inFixedStep_ = on; }

 private:
  double time_ = 0;
  double realtime_ = 0;
  float deltaTime_ = 0;
  float unscaledDelta_ = 0;
  float timeScale_ = 1;
  uint64_t frameCount_ = 0;
  bool inFixedStep_ = false;
};

}  // namespace nm
