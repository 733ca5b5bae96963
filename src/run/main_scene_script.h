#pragma once
// The run controller of a track scene, one per scene on an object of its own.
//
// Creation step: time scale 1, a snapshot of the stored money, the road laid out around the
// first spawn point (three visible segments along z and one parked instance of every segment
// template), the chosen car ("Cars/car" + (carIndex + 1) + "Prefab") created half a segment
// behind the spawn point, the chase camera on "MavikCamera" pointed at it, and a rewarded ad
// asked for from the ad manager on "KestroAds" (skipped when there is none).
//
// Per-frame step, in this order: the end-of-run check (getCarAlife), the clock and the next-track
// unlock (startFinish), one recycling step of the road pool (setNextPart), then the heads-up
// clock, distance and money texts. Distances are metres along world z; the clock counts game
// time, so it stands still while the time scale is 0.
//
// Main thread only, like every component.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "platform/data/asset.h"

namespace nm {

namespace ui {
class Text;
}
class CarControl;
class KestroAdsScript;
class partScript;

// One entry of the segment pool: in content, the segment template; once the road is laid out,
// the parked segment that the slot holds.
struct RoadPoolSlot {
  Asset<Prefab> prefab;
  Ref<GameObject> part;
};

class mainSceneScript : public Component {
 public:
  // The world point where parked segments wait, far below the track.
  static inline const Vec3 kParking{0, -1000, 0};

  std::string nextTrack;           // store key set to 1 once the run is longer than 10000 m
  Ref<GameObject> currentVhicle;   // the player's car, created at the creation step
  int currentVehicleIndex = 0;     // 0-based car index, from the key "carIndex"
  std::vector<Ref<GameObject>> playerResps;   // spawn points; the first one is used
  std::vector<Ref<GameObject>> visibleParts;  // rear, middle, front: three entries
  std::vector<RoadPoolSlot> randomParts;      // segment templates, then the parked pool
  float partLength = 25;           // metres along z of one segment
  Ref<GameObject> pauseMenu;
  Ref<GameObject> gameOverMenu;
  Ref<ui::Text> gameOverRewardText;
  Ref<ui::Text> gameOverDistanceText;
  Ref<GameObject> gameOverNewRecord;
  Ref<ui::Text> distanceText;
  Ref<ui::Text> timeToWinText;
  Ref<ui::Text> roundMoneyText;
  float startTime = 0;   // game clock at the run's first frame; 0: not started
  float gameTime = 0;    // seconds, as the clock shows them
  bool isLoose = false;  // the car is dead; the distance is frozen
  bool isStart = false;  // adds the frame time to gameTime while the car is alive

  void awake() override;
  void update() override;

  // End of the run: while the car is dead, shows the game-over panel with this run's money and
  // distance and keeps the distance record.
  void getCarAlife();

  void OnPauseClick();
  void OnResumeClick();
  void OnGarageClick();
  void OnRestartClick();

  // Run-time state, read-only, for tests and the developer overlay.
  float oldMoneySnapshot() const { return oldMoney; }
  float startDistanceZ() const { return startDistance; }
  float distanceDriven() const { return distance; }
  GameObject* parkedLast() const { return tempPart.get(); }
  KestroAdsScript* adManager() const;

 private:
  // Road pool (main_scene_pool.cpp).
  void layOutRoad();
  void setNextPart();
  GameObject* makePart(const RoadPoolSlot& slot, Vec3 position, Quat rotation);
  static partScript* partOf(const Ref<GameObject>& part);

  // Run (main_scene_script.cpp).
  void createCar();
  void startFinish();
  void refreshTexts();
  CarControl* carRules() const;
  bool carAlive() const;

  Ref<GameObject> tempPart;
  float oldMoney = 0;
  float startDistance = 0;
  float distance = 0;
  Ref<KestroAdsScript> kestroAds;
  Ref<CarControl> carControl_;
  bool roadReady_ = false;
};

}  // namespace nm
