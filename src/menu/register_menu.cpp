/*
 * Ties the menu's component classes to string names, so that their fields and click handlers can
 * be reached by name. One function does it in a chain per class: registerComponent names the type,
 * then field and handler pair a string with a member pointer. Each string repeats its member's
 * spelling exactly, "currentVhicle" and "OnGarageBuyCkick" included, so a rename in C++ has to
 * leave the string alone if content already uses it.
 */
#include "menu/paint_shop_button.h"
#include "menu/register_menu.h"

#include "menu/button_bonus_script.h"
#include "menu/car_display.h"
#include "menu/change_car_script.h"
#include "menu/first_scene.h"
#include "menu/turntable_script.h"
#include "platform/data/reflect.h"
#include "platform/render/camera.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace nm {

void registerMenuTypes() {
  // Set before the registrations run, so a later or nested call returns at once and no type is
  // registered twice.
  static bool done = false;
  if (done) return;
  done = true;
  // followLoad() overwrites `percent` at every look at an unfinished load, so a value set through
  // this field does not last.
  registerComponent<FirstScene>("FirstScene")
      .field("percent", &FirstScene::percent)
      .field("progressImage", &FirstScene::progressImage);
  // The chain ends with dumpExtra because "cameraFar" comes from a method, cameraFarSetting(), and
  // so has no member pointer that field() could take.
  registerComponent<changeCarScript>("changeCarScript")
      .field("scene", &changeCarScript::scene)
      .field("carsCount", &changeCarScript::carsCount)
      .field("carPrices", &changeCarScript::carPrices)
      .field("language", &changeCarScript::language)
      .field("currentVhicle", &changeCarScript::currentVhicle)
      .field("carIndex", &changeCarScript::carIndex)
      .field("playerMoney", &changeCarScript::playerMoney)
      .field("tracks", &changeCarScript::tracks)
      .field("trackOpenTexture", &changeCarScript::trackOpenTexture)
      .field("trackCloseTexture", &changeCarScript::trackCloseTexture)
      .field("isButtons", &changeCarScript::isButtons)
      .field("isGyro", &changeCarScript::isGyro)
      .field("mainMenu", &changeCarScript::mainMenu)
      .field("garageMenu", &changeCarScript::garageMenu)
      .field("trackMenu", &changeCarScript::trackMenu)
      .field("garageNextButton", &changeCarScript::garageNextButton)
      .field("garageBuyButton", &changeCarScript::garageBuyButton)
      .field("noMoney", &changeCarScript::noMoney)
      .field("playerMoneyText", &changeCarScript::playerMoneyText)
      .field("carLockMessage", &changeCarScript::carLockMessage)
      .field("freerideClosed", &changeCarScript::freerideClosed)
      .field("optionsMenu", &changeCarScript::optionsMenu)
      .field("qualityButtons", &changeCarScript::qualityButtons)
      .field("controllerTypes", &changeCarScript::controllerTypes)
      .handler("OnStartClick", &changeCarScript::OnStartClick)
      .handler("OnFreeRideClick", &changeCarScript::OnFreeRideClick)
      .handler("OnOptionsClick", &changeCarScript::OnOptionsClick)
      .handler("OnExitClick", &changeCarScript::OnExitClick)
      .handler("OnOptionsBackClick", &changeCarScript::OnOptionsBackClick)
      .handler("OnChangeCarClick", &changeCarScript::OnChangeCarClick)
      .handler("OnGarageBuyCkick", &changeCarScript::OnGarageBuyCkick)
      .handler("OnGarageNextClick", &changeCarScript::OnGarageNextClick)
      .handler("OnGarageBackClick", &changeCarScript::OnGarageBackClick)
      .handler("OnTracksBackClick", &changeCarScript::OnTracksBackClick)
      .handler("OnOptionsQualitylevelClick", &changeCarScript::OnOptionsQualitylevelClick)
      .handler("OnOptionsControllerTypeClick", &changeCarScript::OnOptionsControllerTypeClick)
      .handler("OnSelectTrackButtonClick", &changeCarScript::OnSelectTrackButtonClick)
      .dumpExtra([](const changeCarScript& c, Json& o) { o["cameraFar"] = c.cameraFarSetting(); });
  // This `carIndex` belongs to selectCarScript and is separate from the changeCarScript one, which
  // is the value paintShopButton saves.
  registerComponent<selectCarScript>("selectCarScript")
      .field("cars", &selectCarScript::cars)
      .field("camera", &selectCarScript::camera)
      .field("carIndex", &selectCarScript::carIndex);
  registerComponent<setTargetCar>("setTargetCar").field("cars", &setTargetCar::cars);
  registerComponent<buttonBonusScript>("buttonBonusScript")
      .field("gameButton", &buttonBonusScript::gameButton)
      .field("buttonPositionDimension", &buttonBonusScript::buttonPositionDimension)
      .field("gameName", &buttonBonusScript::gameName)
      .field("gameURL", &buttonBonusScript::gameURL);
  registerComponent<carParentScript>("carParentScript").field("target", &carParentScript::target);
  // Registered by name alone, with neither fields nor handlers.
  registerComponent<buttonControl>("buttonControl");
  registerComponent<hidePanelScript>("hidePanelScript").handler("OnCloseClick", &hidePanelScript::OnCloseClick);
  // Left at its default of 12, the table makes a full turn in 30 seconds; a negative value turns
  // it the other way.
  registerComponent<turntableScript>("turntableScript").field("degreesPerSecond", &turntableScript::degreesPerSecond);
  // `sceneName` already holds "showroom", so content needs to set it only for another scene.
  // OnPaintClick looks for changeCarScript on its own object, so the two components must share one
  // for the car to be saved.
  registerComponent<paintShopButton>("paintShopButton")
      .field("sceneName", &paintShopButton::sceneName)
      .handler("OnPaintClick", &paintShopButton::OnPaintClick);
}

}  // namespace nm
