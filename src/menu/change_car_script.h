#pragma once
// The menu controller of the menu scene "garage". It sits on the object that marks where the
// garage car stands and drives four panels of the retained UI: the main menu, the garage (show,
// browse and buy cars), the options (quality level, steering mode) and the track selection.
//
// Start step, in this order: time scale 1; "scene", "language" and "playerMoney" created with 0
// where missing and read; "car1open" = 1; the car of `carIndex` shown; new dice in "isRain" and
// "isDay"; the track buttons closed and opened from their "track" + n keys; "cameraFar" and
// "isButtons" read where present; the stored quality level and steering mode applied; a rewarded
// ad asked for from the ad manager on "KestroAds" (skipped without one).
//
// A car is owned only when its key "car" + (index + 1) + "open" holds exactly 1, a track button
// n is open only when "track" + n holds exactly 1. A purchase needs strictly more money than the
// price, and reads "playerMoney" again first, so money paid in while the menu was open (a bonus,
// an ad's reward) is not overwritten.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/object.h"
#include "platform/data/asset.h"
#include "platform/ui/sprite.h"

namespace nm {

namespace ui {
class Button;
class Text;
}  // namespace ui
class KestroAdsScript;

class changeCarScript : public Component {
 public:
  int scene = 0;
  int carsCount = 1;                  // car indices run 0 .. carsCount - 1
  std::vector<int> carPrices;         // dollars, one per car
  int language = 0;
  Ref<GameObject> currentVhicle;      // the car on display
  int carIndex = 0;                   // the garage opens on this car at every start
  int playerMoney = 0;                // the menu's copy of the stored money
  std::vector<Ref<ui::Button>> tracks;  // button n loads the scene named n + 1
  Asset<ui::Sprite> trackOpenTexture;
  Asset<ui::Sprite> trackCloseTexture;
  bool isButtons = true;
  bool isGyro = false;
  Ref<GameObject> mainMenu;
  Ref<GameObject> garageMenu;
  Ref<GameObject> trackMenu;
  Ref<GameObject> garageNextButton;
  Ref<GameObject> garageBuyButton;
  Ref<GameObject> noMoney;
  Ref<ui::Text> playerMoneyText;
  Ref<GameObject> carLockMessage;     // has a child "PriceText" with a text
  Ref<GameObject> freerideClosed;
  Ref<GameObject> optionsMenu;
  std::vector<Ref<ui::Button>> qualityButtons;   // button i selects quality level i
  std::vector<Ref<ui::Button>> controllerTypes;  // 0 touch buttons, 1 tilt, 2 on-screen wheel

  void start() override;
  void update() override;

  void SpawnCar();
  void SetOptions();

  void OnStartClick();
  void OnFreeRideClick();
  void OnOptionsClick();
  void OnExitClick();
  void OnOptionsBackClick();
  void OnChangeCarClick(int index);
  void OnGarageBuyCkick();
  void OnGarageNextClick();
  void OnGarageBackClick();
  void OnTracksBackClick();
  void OnOptionsQualitylevelClick(int level);
  void OnOptionsControllerTypeClick(int type);
  void OnSelectTrackButtonClick(int index);

  // Read-only, for tests and the developer overlay.
  float cameraFarSetting() const { return cameraFar; }
  KestroAdsScript* adManager() const;

 private:
  void setUpTrackButtons();
  void applyQualityLevel(int level);
  // Steps 4 and 5 of the options: a mode of 0, 1 or 2 is applied, highlighted and stored.
  void applyControllerType(int mode);
  void showOwned(bool owned);
  void rollDice();

  float cameraFar = 100;
  Ref<KestroAdsScript> kestroAds;
};

// The resource path of the car template with 0-based index `index` ("Cars/car1Prefab" for 0).
std::string carTemplatePath(int index);

// The label of a button: the first text on its object or below that is active as far as the
// button (the panel around it may be hidden).
ui::Text* buttonLabel(const ui::Button& button);

// Colours the labels of a group of buttons grey and the one at `selected` black (none when it is
// outside the group).
void highlightButton(const std::vector<Ref<ui::Button>>& group, int selected);

}  // namespace nm
