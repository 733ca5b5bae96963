#pragma once
// Camera shake: one call shakes the active camera (the main camera) with a short decaying
// shake. Shakes stack: each adds its own decaying share to one wobble, so two at once shake
// twice as hard. The offset is applied just before
// rendering and taken off again after the frame, so whatever moves the camera (a chase camera)
// never sees it.
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/system.h"

namespace nm {

class Engine;
class GameObject;

struct ShakeSettings {
  float duration = 0.45f;       // seconds of game time
  float amplitude = 0.16f;      // metres at the start
  float rotationDegrees = 1.4f; // of roll and pitch at the start
  float frequency = 19;         // Hz
};

class CameraShake : public System {
 public:
  CameraShake();
  ~CameraShake() override;
  int order() const override { return 50; }  // before the renderer draws
  void render() override;
  void endFrame() override;

  // Shakes the main camera (Camera::main()) with the default settings, from now on for
  // ShakeSettings::duration seconds of game time. When the current engine has no shake system,
  // the next start step adds one with this shake (never in the middle of the engine's loop over
  // its systems). Main thread.
  static void shake();
  void add(const ShakeSettings& s);
  // The offset the active shakes give at a game time (for tests and drawing).
  void offsetAt(double time, Vec3& position, Vec3& eulerDegrees) const;
  size_t activeShakes() const { return shakes_.size(); }

  static CameraShake* current();
  // Adds the system to an engine.
  static void install(Engine& engine);

 private:
  struct Shake {
    ShakeSettings s;
    double start;  // game clock
  };
  std::vector<Shake> shakes_;
  Ref<GameObject> shaken_;
  Vec3 savedPos_{0};
  Quat savedRot_{1, 0, 0, 0};
};

}  // namespace nm
