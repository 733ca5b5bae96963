#pragma once
// A blinking lamp (a siren's): the mesh renderer on this object is switched on for `lightTime`
// and off for `stopTime` seconds of game time, each phase ending in the first frame after its
// time has passed, and the object turns to face `camera` every frame. The blinking stops while
// the game is paused (time scale 0).
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/object.h"

namespace nm {

class MeshRenderer;

class sirenLightScript : public Component {
 public:
  float lightTime = 0.1f;  // seconds lit
  float stopTime = 0.1f;   // seconds dark
  bool isLight = false;    // lit now
  float startTime = 0;     // game clock of the last switch
  Ref<GameObject> camera;  // faced every frame; empty: the lamp does not turn
  // For lamps on templates made at run time, which cannot name a scene object: with camera empty,
  // face the main camera (looked up until one is found).
  bool faceMainCamera = false;

  void start() override;
  void update() override;

 private:
  void setLit(bool on);
  void face(Vec3 target);
  MeshRenderer* lamp_ = nullptr;
};

}  // namespace nm
