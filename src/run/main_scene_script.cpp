// The run half of the run controller: creation, the per-frame step, the end of the run and the
// four buttons.
#include "run/main_scene_script.h"

#include <cstdio>

#include "ads/kestro_ads_script.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/content.h"
#include "platform/drive/car_controller.h"
#include "platform/drive/chase_camera.h"
#include "platform/input/input.h"
#include "platform/store/save_store.h"
#include "platform/ui/text.h"
#include "run/run_text.h"
#include "vehicle/car_control.h"

namespace nm {

namespace {

// Widened first: any stored int, INT32_MAX included, names a path (most name no template).
std::string carTemplatePath(int index) { return "Cars/car" + std::to_string(int64_t{index} + 1) + "Prefab"; }

// Replaces a text's string, keeping its storage once it is large enough.
void setText(const Ref<ui::Text>& text, const char* chars, size_t length) {
  if (ui::Text* t = text.get()) t->text.assign(chars, length);
}

void setActive(const Ref<GameObject>& object, bool on) {
  if (GameObject* o = object.get()) o->setActive(on);
}

}  // namespace

void mainSceneScript::awake() {
  Engine& e = engine();
  e.clock().setTimeScale(1);
  oldMoney = static_cast<float>(saveStore().getInt("playerMoney"));
  layOutRoad();
  if (!saveStore().hasKey("carIndex")) saveStore().setInt("carIndex", 0);
  currentVehicleIndex = saveStore().getInt("carIndex");
  createCar();

  GameObject* car = currentVhicle.get();
  if (GameObject* cam = e.find("MavikCamera"))
    if (auto* chase = cam->getComponent<ChaseCamera>())
      chase->setTarget(car ? car->getComponent<CarController>() : nullptr);
  startDistance = car ? car->position().z : 0;

  if (GameObject* ads = e.find("KestroAds")) kestroAds = ads->getComponent<KestroAdsScript>();
  if (KestroAdsScript* ads = kestroAds.get()) ads->LoadRewardedAd();
  if (nextTrack.empty())
    logInfo("mainSceneScript on \"" + gameObject().path() + "\": nextTrack names no key; this track opens none");
}

// The chosen car at the first spawn point + (2, -2, -partLength / 2), with the spawn point's
// rotation. A stored index without a template falls back to car 0.
void mainSceneScript::createCar() {
  GameObject* spawn = playerResps.empty() ? nullptr : playerResps[0].get();
  if (!spawn) return;  // logged with the road
  std::string error;
  std::shared_ptr<Prefab> prefab = loadPrefab(carTemplatePath(currentVehicleIndex), error);
  if (!prefab && currentVehicleIndex != 0) {
    logInfo("mainSceneScript: the stored carIndex " + std::to_string(currentVehicleIndex) + " has no car template (" +
            error + "); using car 0");
    currentVehicleIndex = 0;
    prefab = loadPrefab(carTemplatePath(0), error);
  }
  if (!prefab) {
    reportContentError("mainSceneScript: no car for this run: " + error);
    return;
  }
  const Vec3 at = spawn->position() + Vec3(2, -2, -0.5f * partLength);
  currentVhicle = engine().instantiate(*prefab, at, spawn->rotation());
  if (GameObject* car = currentVhicle.get()) {
    carControl_ = car->getComponent<CarControl>();
    if (!carControl_)
      logInfo("mainSceneScript: the car template \"" + prefab->resourcePath() +
              "\" has no CarControl; the run cannot end");
  }
}

CarControl* mainSceneScript::carRules() const { return carControl_.get(); }
KestroAdsScript* mainSceneScript::adManager() const { return kestroAds.get(); }

bool mainSceneScript::carAlive() const {
  const CarControl* c = carRules();
  return !c || c->isAlife;
}

void mainSceneScript::update() {
  // Escape (Android's Back) pauses the run and resumes it from the pause panel. Once the run is
  // over the game-over panel has the floor.
  if (input().getKeyDown("Escape") && !isLoose) {
    const GameObject* panel = pauseMenu.get();
    if (panel && panel->activeSelf()) OnResumeClick();
    else OnPauseClick();
  }
  getCarAlife();
  startFinish();
  setNextPart();
  if (isStart && carAlive()) gameTime += engine().clock().deltaTime();
  if (!isLoose)
    if (GameObject* car = currentVhicle.get()) distance = car->position().z - startDistance;
  refreshTexts();
}

void mainSceneScript::refreshTexts() {
  char buf[64];
  setText(timeToWinText, buf, run::formatClock(gameTime, buf, sizeof buf));
  setText(distanceText, buf, run::formatDistance(distance, buf, sizeof buf));
  const CarControl* c = carRules();
  const int n = std::snprintf(buf, sizeof buf, "%d$", c ? c->roundMoney : 0);
  setText(roundMoneyText, buf, n > 0 ? static_cast<size_t>(n) : 0);
}

void mainSceneScript::getCarAlife() {
  if (carAlive()) return;
  isLoose = true;
  setActive(gameOverMenu, true);

  char buf[64];
  buf[0] = '$';
  const float earned = static_cast<float>(saveStore().getInt("playerMoney")) - oldMoney;
  setText(gameOverRewardText, buf, 1 + run::formatGeneral(earned, buf + 1, sizeof buf - 1));
  setText(gameOverDistanceText, buf, run::formatGeneral(distance, buf, sizeof buf));

  Store& store = saveStore();
  if (store.hasKey("distanceRecord")) {
    if (store.getFloat("distanceRecord") < distance) {
      store.setFloat("distanceRecord", distance);
      setActive(gameOverNewRecord, true);
    }
  } else {
    store.setFloat("distanceRecord", distance);
  }
}

// The clock in whole hundredths of a second of game time since the first frame, and the
// next-track unlock on the previous frame's distance.
void mainSceneScript::startFinish() {
  const float now = static_cast<float>(engine().clock().time());
  if (startTime == 0) startTime = now;
  gameTime = static_cast<float>(run::roundHalfEven(static_cast<double>((now - startTime) * 100.0f)) / 100.0);
  if (distance > 10000 && !nextTrack.empty()) saveStore().setInt(nextTrack, 1);
}

void mainSceneScript::OnPauseClick() {
  setActive(pauseMenu, true);
  engine().clock().setTimeScale(0);
}

void mainSceneScript::OnResumeClick() {
  setActive(pauseMenu, false);
  if (KestroAdsScript* ads = kestroAds.get()) ads->ShowInterstitial();
  engine().clock().setTimeScale(1);
}

void mainSceneScript::OnGarageClick() {
  if (KestroAdsScript* ads = kestroAds.get()) ads->ShowRewardedVideo(0);
  engine().loadScene("garage");
}

void mainSceneScript::OnRestartClick() {
  if (KestroAdsScript* ads = kestroAds.get()) ads->ShowRewardedVideo(0);
  engine().loadScene(engine().activeSceneIndex());
}

}  // namespace nm
