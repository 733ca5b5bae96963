#pragma once
// The game's rules on the player's car: hit points that damaging collisions use up, smoke when
// they run low, death (fire, handbrake, no control, the run's money saved once) when they run
// out, and the two rewards of a run: +10 for a near miss (leaving a traffic car's "closeTrigger"
// volume above 60 km/h) and +50 for a clean stretch (entering a "track" volume after leaving
// another without a damaging collision in between), each with its label shown for one second of
// game time.
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace nm {

class CarController;

class CarControl : public Component {
 public:
  Vec3 contPointCoord{0};  // last contact point examined, car's local coordinates
  float hitPoints = 1000;
  bool isAlife = true;
  Ref<GameObject> fire;
  Ref<GameObject> smoke;
  bool isCrash = false;
  Ref<GameObject> closeMoney;  // found by name at the creation step
  Ref<GameObject> clearStage;
  bool isClearStage = false;
  int roundMoney = 0;

  // Creation step: keep the screen awake, find and hide the two reward labels.
  void awake() override;
  void update() override { ifAlife(); }
  // The dead state, re-applied every frame once the hit points are below 0.
  void ifAlife();
  void onCollisionEnter(const Collision& collision) override;
  void onTriggerEnter(Collider& other) override;
  void onTriggerExit(Collider& other) override;
  // Shows the near-miss label (type 0) or the clean-stretch label (any other type) for one
  // second of game time.
  Routine ShowReward(int type);

 private:
  CarController* car();
  void pay(int amount);
  CarController* car_ = nullptr;
};

}  // namespace nm
