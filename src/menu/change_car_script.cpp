// The menu controller: start-up, the garage (showing, browsing and buying cars), career and free
// ride, and the switching between panels. The options and the track selection are in
// change_car_options.cpp.
#include "menu/change_car_script.h"

#include <cstdint>
#include <limits>

#include "ads/kestro_ads_script.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/content.h"
#include "platform/drive/car_controller.h"
#include "platform/store/save_store.h"
#include "platform/ui/text.h"

namespace nm {

namespace {

void setActive(const Ref<GameObject>& object, bool on) {
  if (GameObject* o = object.get()) o->setActive(on);
}

// Creates the key with 0 when it is missing, then answers its value.
int readOrCreate(const char* key) {
  Store& store = saveStore();
  if (!store.hasKey(key)) store.setInt(key, 0);
  return store.getInt(key);
}

// Keys count cars from 1: index 0 gives "car1open". The sum is 64-bit so that the largest index
// cannot overflow.
std::string carOpenKey(int index) { return "car" + std::to_string(static_cast<int64_t>(index) + 1) + "open"; }

}  // namespace

std::string carTemplatePath(int index) {
  return "Cars/car" + std::to_string(static_cast<int64_t>(index) + 1) + "Prefab";
}

KestroAdsScript* changeCarScript::adManager() const { return kestroAds.get(); }

void changeCarScript::start() {
  Engine& e = engine();
  Store& store = saveStore();
  e.clock().setTimeScale(1);
  scene = readOrCreate("scene");
  language = readOrCreate("language");
  playerMoney = readOrCreate("playerMoney");
  // Must come before SpawnCar, which reads this key to decide whether car 0 is shown as owned.
  store.setInt("car1open", 1);
  SpawnCar();
  rollDice();
  setUpTrackButtons();
  if (store.hasKey("cameraFar")) cameraFar = store.getFloat("cameraFar");
  if (store.hasKey("isButtons")) {
    const int v = store.getInt("isButtons");
    // Any value but 0 selects buttons; the two flags are always set as opposites here.
    isButtons = v != 0;
    isGyro = v == 0;
  }
  SetOptions();
  if (GameObject* ads = e.find("KestroAds")) kestroAds = ads->getComponent<KestroAdsScript>();
  if (KestroAdsScript* ads = kestroAds.get()) ads->LoadRewardedAd();
}

void changeCarScript::update() {
  if (ui::Text* t = playerMoneyText.get()) {
    char buf[24];
    // The longest amount, "$-2147483648", takes 12 characters and a terminator, so it fits the
    // buffer. A failed format gives an empty text.
    const int n = std::snprintf(buf, sizeof buf, "$%d", playerMoney);
    t->text.assign(buf, n > 0 ? static_cast<size_t>(n) : 0);
  }
}

// Rolled at the menu's start step and again just before a free ride loads; a career track uses the
// roll from the start step.
void changeCarScript::rollDice() {
  Store& store = saveStore();
  store.setInt("isRain", engine().random().range(0, 3));
  store.setInt("isDay", engine().random().range(0, 3));
}

// The car of `carIndex` at this object's pose, parked (its controller takes no input), and its
// lock state. A scene-set index outside the cars falls back to car 0.
void changeCarScript::SpawnCar() {
  if (carIndex < 0 || carIndex >= carsCount) {
    logInfo("changeCarScript on \"" + gameObject().path() + "\": carIndex " + std::to_string(carIndex) +
            " is not one of the " + std::to_string(carsCount) + " cars; showing car 0");
    carIndex = 0;
  }
  std::string error;
  std::shared_ptr<Prefab> prefab = loadPrefab(carTemplatePath(carIndex), error);
  // A failed load is only logged: the lock state below is still brought up to date, so browsing
  // can go on without a car on display.
  if (!prefab) {
    logInfo("changeCarScript: cannot show car " + std::to_string(carIndex) + ": " + error);
  } else {
    currentVhicle = engine().instantiate(*prefab, gameObject().position(), gameObject().rotation());
    if (GameObject* car = currentVhicle.get())
      if (auto* drive = car->getComponent<CarController>()) {
        drive->controlEnabled = false;
        drive->handbrakeInput = 1;
      }
  }

  const std::string key = carOpenKey(carIndex);
  const bool owned = saveStore().hasKey(key) && saveStore().getInt(key) == 1;
  // The price is written only for a locked car, because showOwned hides the lock message of an
  // owned one.
  if (!owned) {
    if (GameObject* lock = carLockMessage.get())
      if (GameObject* price = lock->findChild("PriceText"))
        if (auto* text = price->getComponent<ui::Text>()) {
          // A car without a price entry shows $0, but OnGarageBuyCkick refuses to sell it.
          const int p = carIndex < static_cast<int>(carPrices.size()) ? carPrices[static_cast<size_t>(carIndex)] : 0;
          text->text = "$" + std::to_string(p);
        }
  }
  showOwned(owned);
}

// Next and buy exclude each other, so the player can go on only with an owned car.
void changeCarScript::showOwned(bool owned) {
  setActive(carLockMessage, !owned);
  setActive(garageNextButton, owned);
  setActive(garageBuyButton, !owned);
}

void changeCarScript::OnChangeCarClick(int index) {
  // 64-bit: a step set on a button cannot overflow the index.
  const int64_t next = static_cast<int64_t>(carIndex) + index;
  // A step past either end lands on the opposite end and is not carried over. With 5 cars, index 3
  // and step 4 give 7, which becomes 0; index 1 and step -3 give -2, which becomes 4.
  if (next < 0)
    carIndex = carsCount - 1;
  else if (next > carsCount - 1)
    carIndex = 0;
  else
    carIndex = static_cast<int>(next);
  // The old car goes first, since SpawnCar overwrites the only handle to it kept here. Clearing
  // the handle also leaves it empty if the next template fails to load.
  if (GameObject* car = currentVhicle.get()) engine().destroy(car);
  currentVhicle = nullptr;
  SpawnCar();
}

void changeCarScript::OnGarageBuyCkick() {
  if (carIndex < 0 || carIndex >= static_cast<int>(carPrices.size())) {
    logInfo("changeCarScript: car " + std::to_string(carIndex) + " has no price; it cannot be bought");
    return;
  }
  const int price = carPrices[static_cast<size_t>(carIndex)];
  Store& store = saveStore();
  // The store may hold more than the copy taken at the start step (a bonus, an ad's reward).
  playerMoney = store.getInt("playerMoney");
  // Strictly less: with $500 a car at $500 is refused and the noMoney object is shown.
  if (price < playerMoney) {
    // A negative price would raise the balance, so the difference is taken in 64 bits and capped
    // at the largest int32.
    const int64_t left = static_cast<int64_t>(playerMoney) - price;
    playerMoney = static_cast<int>(std::min<int64_t>(left, std::numeric_limits<int32_t>::max()));
    store.setInt("playerMoney", playerMoney);
    // Uses the same key SpawnCar reads, so the car shows as owned when browsed to again or after a
    // restart of the menu.
    store.setInt(carOpenKey(carIndex), 1);
    showOwned(true);
  } else {
    setActive(noMoney, true);
  }
}

void changeCarScript::OnStartClick() {
  // Remembers the choice for OnGarageNextClick, because career and free ride share the garage
  // panel.
  saveStore().setInt("isFreeRide", 0);
  setActive(mainMenu, false);
  setActive(garageMenu, true);
}

void changeCarScript::OnFreeRideClick() {
  Store& store = saveStore();
  // A missing key means free ride has not been unlocked, so the message appears and the main menu
  // stays.
  if (!store.hasKey("track20")) {
    setActive(freerideClosed, true);
    return;
  }
  if (store.getInt("track20") != 1) return;
  store.setInt("isFreeRide", 1);
  setActive(mainMenu, false);
  setActive(garageMenu, true);
}

void changeCarScript::OnOptionsClick() {
  setActive(mainMenu, false);
  setActive(optionsMenu, true);
}

void changeCarScript::OnExitClick() { engine().quit(); }

void changeCarScript::OnOptionsBackClick() {
  setActive(mainMenu, true);
  setActive(optionsMenu, false);
}

void changeCarScript::OnGarageNextClick() {
  Store& store = saveStore();
  // Career (0) goes on to the track panel, free ride (1) straight to its scene. Both store
  // carIndex first, since later scenes know the chosen car only through the store.
  const int kind = store.getInt("isFreeRide");
  if (kind == 0) {
    store.setInt("carIndex", carIndex);
    setActive(garageMenu, false);
    setActive(trackMenu, true);
  } else if (kind == 1) {
    store.setInt("carIndex", carIndex);
    // Must precede the load, so that the new scene finds the fresh values in the store.
    rollDice();
    engine().loadSceneAsync("landscape");
  }
}

void changeCarScript::OnGarageBackClick() {
  setActive(mainMenu, true);
  setActive(garageMenu, false);
}

// Returns to the garage with its car still on display; the stored carIndex stays until the next
// press of the garage's next button.
void changeCarScript::OnTracksBackClick() {
  setActive(trackMenu, false);
  setActive(garageMenu, true);
}

}  // namespace nm
