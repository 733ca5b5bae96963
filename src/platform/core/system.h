#pragma once
// An engine subsystem (input, physics, rendering, audio, UI, ads). Systems plug into the frame at
// fixed points; they run in ascending order() at each point.
namespace nm {

class System {
 public:
  virtual ~System() = default;
  virtual int order() const { return 0; }
  // Step 1 of a frame: sample input.
  virtual void beginFrame() {}
  // Step 3, once per fixed step, after the components' physics steps: world step, wheels,
  // trigger and collision callbacks. `dt` is the fixed step in seconds.
  virtual void physicsStep(float /*dt*/) {}
  // Step 6: cameras, effects, UI, overlay. Runs also while the game is suspended.
  virtual void render() {}
  // After step 7 (destruction and scene switch).
  virtual void endFrame() {}
  // A system that runs the GUI pass itself (inside its own GUI frame) answers true; otherwise
  // the engine runs it after render().
  virtual bool ownsGuiPass() const { return false; }
  virtual void onSceneActivated(int /*buildIndex*/) {}
  virtual void onQualityChanged(int /*level*/) {}
  // The game was suspended (an ad's own screen on top, the app in the background) or resumed.
  virtual void onSuspend(bool /*suspended*/) {}
};

}  // namespace nm
