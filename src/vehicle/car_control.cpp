#include "vehicle/car_control.h"

#include "platform/core/engine.h"
#include "platform/drive/car_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/shake/camera_shake.h"
#include "platform/store/save_store.h"

namespace nm {

namespace {
constexpr float kHarmlessImpact = 2.0f;     // m/s; at or below this a touch costs nothing
constexpr float kUndersideY = -0.5f;        // contacts this far below the origin are landings
constexpr float kSmokeBelow = 30.0f;        // hit points
constexpr float kNearMissAboveKPH = 60.0f;
constexpr int kNearMissMoney = 10;
constexpr int kCleanStretchMoney = 50;
}  // namespace

CarController* CarControl::car() {
  if (!car_) car_ = gameObject().getComponent<CarController>();
  return car_;
}

// A dead car earns nothing more: its money was saved in the frame of death, and a burning wreck
// that slides through a trigger would otherwise show the player money that never reaches the save.
void CarControl::pay(int amount) {
  if (!isAlife) return;
  roundMoney = addSaturating(roundMoney, amount);
}

void CarControl::awake() {
  engine().setSleepTimeout(0);
  closeMoney = engine().find("closeMoney");
  if (GameObject* l = closeMoney.get()) l->setActive(false);
  clearStage = engine().find("clearStage");
  if (GameObject* l = clearStage.get()) l->setActive(false);
}

void CarControl::ifAlife() {
  if (hitPoints < 0) {
    if (isAlife) {
      // Saved once, in the frame of death; a missing key counts as 0; never wraps negative.
      Store& store = saveStore();
      store.setInt("playerMoney", addSaturating(store.getInt("playerMoney"), roundMoney));
    }
    isAlife = false;
    if (GameObject* f = fire.get()) f->setActive(true);
    if (GameObject* s = smoke.get()) s->setActive(true);
    if (CarController* c = car()) {
      c->handbrakeInput = 1;
      c->controlEnabled = false;
    }
    hitPoints = -1;
  } else if (hitPoints < kSmokeBelow) {
    if (GameObject* s = smoke.get()) s->setActive(true);
  }
}

void CarControl::onCollisionEnter(const Collision& c) {
  const float m = c.relativeSpeed;
  if (m <= kHarmlessImpact) return;
  const std::string& tag = c.collider ? c.collider->tag() : std::string();
  if (tag == "player") return;
  for (const ContactPoint& p : c.contacts()) contPointCoord = gameObject().inverseTransformPoint(p.point);
  if (contPointCoord.y <= kUndersideY) return;
  if (tag == "checkPoint" || tag == "track") return;
  isCrash = true;
  isClearStage = false;
  hitPoints -= m;
  CameraShake::shake();
}

void CarControl::onTriggerEnter(Collider& other) {
  const std::string& tag = other.tag();
  if (tag == "closeTrigger") isCrash = false;
  if (tag == "track" && isClearStage && isAlife) {
    startRoutine(ShowReward(1));
    pay(kCleanStretchMoney);
  }
}

void CarControl::onTriggerExit(Collider& other) {
  const std::string& tag = other.tag();
  if (tag == "closeTrigger" && !isCrash) {
    CarController* c = car();
    const bool labelShowing = closeMoney && closeMoney->activeSelf();
    if (isAlife && c && c->speed() > kNearMissAboveKPH && !labelShowing) {
      startRoutine(ShowReward(0));
      pay(kNearMissMoney);
    }
  }
  if (tag == "track") isClearStage = true;
  isCrash = false;
}

Routine CarControl::ShowReward(int type) {
  Ref<GameObject> label = type != 0 ? clearStage : closeMoney;
  if (GameObject* l = label.get()) l->setActive(true);
  co_await WaitForSeconds{1.0f};
  if (GameObject* l = label.get()) l->setActive(false);
}

}  // namespace nm
