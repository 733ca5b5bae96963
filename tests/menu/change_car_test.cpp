// The menu controller on the fixture garage: the first start on an empty store, stored keys it
// meets, browsing, buying, and the panels.
#include <gtest/gtest.h>

#include <climits>

#include "menu_rig.h"
#include "platform/drive/car_controller.h"

using namespace nm;
using nm::test::kBlack;
using nm::test::kGrey;
using nm::test::kSceneColour;
using nm::test::MenuRig;

namespace {

// Runs the menu controller in the fixture garage: a test seeds the Store, builds a MenuRig on it,
// clicks buttons or calls their handlers, then reads back the store, panels, labels and the car on
// show. The store is both what the menu starts from and where its choices end up, so most checks
// compare the two sides. CarController::mobileInputMode is static and outlives a rig, so tests
// that depend on its starting value set it first. In both path lists the position is the option's
// number.
const char* kQuality[] = {"Canvas/Options/Quality0", "Canvas/Options/Quality1", "Canvas/Options/Quality2"};
const char* kSteer[] = {"Canvas/Options/Steer0", "Canvas/Options/Steer1", "Canvas/Options/Steer2"};

TEST(ChangeCar, AnEmptyStoresFirstStart) {
  // Any value but 0, so that the 0 expected below must have been written by the menu's start.
  CarController::mobileInputMode = 2;
  MenuRig r([](Store&) {}, "garage");
  Store& s = *r.store;
  for (const char* key : {"scene", "language", "playerMoney", "controllertype"}) {
    SCOPED_TRACE(key);
    // getInt answers 0 for a missing key too, so only hasKey shows that the start really wrote it.
    EXPECT_TRUE(s.hasKey(key));
    EXPECT_EQ(s.getInt(key), 0);
  }
  EXPECT_EQ(s.getInt("car1open"), 1);
  // These are random, so only their range, 0 to 2, can be checked.
  for (const char* dice : {"isRain", "isDay"}) {
    EXPECT_TRUE(s.hasKey(dice));
    EXPECT_GE(s.getInt(dice), 0);
    EXPECT_LE(s.getInt(dice), 2);
  }
  // Car 0 is owned and on show at the controller's pose.
  EXPECT_EQ(r.car(), "MenuCar1");
  EXPECT_EQ(r.menu().currentVhicle->position(), Vec3(1, 0, 2));
  EXPECT_TRUE(r.menu().garageNextButton->activeSelf());
  EXPECT_FALSE(r.menu().carLockMessage->activeSelf());
  EXPECT_FALSE(r.menu().garageBuyButton->activeSelf());
  // Track button 0 keeps its scene state; every later one is closed.
  EXPECT_TRUE(r.button("Canvas/Tracks/Track0").interactable);
  EXPECT_EQ(r.at("Canvas/Tracks/Track0")->getComponent<ui::Image>()->sprite.path, "");
  for (int n = 1; n < 5; ++n) {
    SCOPED_TRACE(n);
    const std::string p = "Canvas/Tracks/Track" + std::to_string(n);
    EXPECT_FALSE(r.button(p).interactable);
    EXPECT_EQ(r.at(p)->getComponent<ui::Image>()->sprite.path, "UI/closed");
  }
  // Quality 0 and the touch-screen buttons, each highlighted.
  EXPECT_EQ(r.engine.qualityLevel(), 0);
  EXPECT_EQ(CarController::mobileInputMode, 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r.labelColor(kQuality[i]), i == 0 ? kBlack : kGrey);
    EXPECT_EQ(r.labelColor(kSteer[i]), i == 0 ? kBlack : kGrey);
  }
  // The money label from the first frame on; free ride still closed.
  r.frame();
  EXPECT_EQ(r.menu().playerMoneyText->text, "$0");
  r.menu().OnFreeRideClick();
  EXPECT_TRUE(r.shown("Canvas/FreeRideClosed"));
  // The closed message appears over the main menu, which stays up.
  EXPECT_TRUE(r.shown("Canvas/MainMenu"));
  EXPECT_EQ(r.menu().adManager(), nullptr) << "no ad manager in this scene: the menu works without ads";
}

TEST(ChangeCar, StoredKeysTheStartMeets) {
  // Each case gets its own store contents and its own checks, run on a fresh rig.
  struct Case {
    const char* label;
    std::function<void(Store&)> seed;
    std::function<void(MenuRig&)> check;
  } cases[] = {
      {"track3 open while 1 and 2 are missing", [](Store& s) { s.setInt("track3", 1); },
       [](MenuRig& r) {
         // Each track key opens its own button only; a gap before it neither blocks it nor opens
         // the missing ones.
         EXPECT_TRUE(r.button("Canvas/Tracks/Track3").interactable);
         EXPECT_EQ(r.at("Canvas/Tracks/Track3")->getComponent<ui::Image>()->sprite.path, "UI/open");
         EXPECT_FALSE(r.button("Canvas/Tracks/Track1").interactable);
         EXPECT_FALSE(r.button("Canvas/Tracks/Track2").interactable);
       }},
      {"track2 holding 0 stays closed", [](Store& s) { s.setInt("track2", 0); },
       [](MenuRig& r) { EXPECT_FALSE(r.button("Canvas/Tracks/Track2").interactable); }},
      {"controllertype 3 is left alone",
       [](Store& s) { s.setInt("controllertype", 3); },
       [](MenuRig& r) {
         // 3 matches none of the three buttons, so the mode, the stored key and the label colours
         // are all left as they were.
         EXPECT_EQ(CarController::mobileInputMode, 1) << "the mode set before the menu stays";
         EXPECT_EQ(r.store->getInt("controllertype"), 3);
         for (const char* b : kSteer) EXPECT_EQ(r.labelColor(b), kSceneColour);
       }},
      {"controllertype 2", [](Store& s) { s.setInt("controllertype", 2); },
       [](MenuRig& r) {
         EXPECT_EQ(CarController::mobileInputMode, 2);
         EXPECT_EQ(r.labelColor(kSteer[2]), kBlack);
         EXPECT_EQ(r.labelColor(kSteer[0]), kGrey);
       }},
      {"qualitylevel past the buttons is clamped to the last", [](Store& s) { s.setInt("qualitylevel", 7); },
       [](MenuRig& r) {
         // There are three quality buttons, so 7 is cut to index 2.
         EXPECT_EQ(r.engine.qualityLevel(), 2);
         EXPECT_EQ(r.labelColor(kQuality[2]), kBlack);
         EXPECT_EQ(r.store->getInt("qualitylevel"), 7) << "the stored value is not rewritten";
         EXPECT_TRUE(r.logged("qualitylevel 7"));
       }},
      {"negative qualitylevel is level 0", [](Store& s) { s.setInt("qualitylevel", INT_MIN); },
       [](MenuRig& r) {
         EXPECT_EQ(r.engine.qualityLevel(), 0);
         EXPECT_EQ(r.labelColor(kQuality[0]), kBlack);
       }},
      {"a car key holding 2 is locked", [](Store& s) { s.setInt("car2open", 2); },
       [](MenuRig& r) {
         // Car keys and names count from 1 while the index counts from 0, so one step from index 0
         // shows MenuCar2 and reads car2open. Only a stored 1 means owned; 2 leaves the car locked
         // with its price shown.
         r.menu().OnChangeCarClick(1);
         EXPECT_EQ(r.car(), "MenuCar2");
         EXPECT_TRUE(r.menu().carLockMessage->activeSelf());
         EXPECT_TRUE(r.menu().garageBuyButton->activeSelf());
         EXPECT_FALSE(r.menu().garageNextButton->activeSelf());
         EXPECT_EQ(r.at("Canvas/Garage/Lock/PriceText")->getComponent<ui::Text>()->text, "$500");
       }},
      {"the garage opens on the scene's car, not the one chosen last", [](Store& s) { s.setInt("carIndex", 2); },
       [](MenuRig& r) { EXPECT_EQ(r.car(), "MenuCar1"); }},
      {"cameraFar and isButtons are read when present",
       [](Store& s) {
         s.setFloat("cameraFar", 250);
         s.setInt("isButtons", 0);
       },
       [](MenuRig& r) {
         EXPECT_EQ(r.menu().cameraFarSetting(), 250);
         EXPECT_FALSE(r.menu().isButtons);
         // No key for isGyro was stored: it comes out as the opposite of isButtons.
         EXPECT_TRUE(r.menu().isGyro);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Set again for each case because the last rig may have changed it. 1 differs from both the
    // first-start mode 0 and the stored 2, so a case can tell "left alone" from "written".
    CarController::mobileInputMode = 1;
    MenuRig r(c.seed);
    c.check(r);
  }
}

TEST(ChangeCar, ArrivingFromAPausedRunRunsAtTimeScaleOne) {
  MenuRig r;
  // Stands in for a run left while paused; loading the garage has to start the clock again.
  r.engine.clock().setTimeScale(0);
  ASSERT_TRUE(r.engine.loadSceneNow("garage"));
  r.frame();
  EXPECT_EQ(r.engine.clock().timeScale(), 1);
}

TEST(ChangeCar, BrowsingJumpsToTheOtherEnd) {
  // Three cars, so the indexes are 0 to 2. A step past one end lands on the other end however
  // large it is: 1 - 5 is below 0 and gives 2. This is not a remainder, which would turn 0 +
  // INT_MIN into 1 where 2 is expected. 2 + INT_MAX does not fit an int, so the range has to be
  // judged without overflowing.
  struct Case {
    int from, step, to;
  } cases[] = {{0, -1, 2}, {2, 1, 0}, {0, 1, 1}, {1, 5, 0}, {1, -5, 2}, {2, INT_MAX, 0}, {0, INT_MIN, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " by " + std::to_string(c.step));
    MenuRig r;
    // Changes the index only; the first car stays on show until the click, which must replace it
    // even when the new index is 0.
    r.menu().carIndex = c.from;
    GameObject* before = r.menu().currentVhicle.get();
    r.menu().OnChangeCarClick(c.step);
    EXPECT_EQ(r.menu().carIndex, c.to);
    EXPECT_EQ(r.car(), "MenuCar" + std::to_string(c.to + 1));
    EXPECT_TRUE(before->destroyed()) << "the car shown before goes";
  }
}

TEST(ChangeCar, BuyingNeedsMoreMoneyThanThePrice) {
  // The price is 500 and the money must be strictly above it: 501 leaves 1. In the last case 100 +
  // 500 = 600 pays for the car and leaves 100.
  struct Case {
    const char* label;
    int money;      // stored at the start
    int paidLater;  // added to the store while the menu is open (0: none)
    bool bought;
    int left;
  } cases[] = {
      {"equal money is not enough", 500, 0, false, 500},
      {"one dollar more", 501, 0, true, 1},
      {"too little", 100, 0, false, 100},
      {"a bonus paid while the menu is open counts", 100, 500, true, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MenuRig r([&](Store& s) { s.setInt("playerMoney", c.money); });
    r.menu().OnChangeCarClick(1);
    // Written straight to the store, so the purchase succeeds only if it reads the money at the
    // click and not the amount seen at the start.
    if (c.paidLater) r.store->setInt("playerMoney", c.money + c.paidLater);
    r.menu().OnGarageBuyCkick();
    EXPECT_EQ(r.store->getInt("playerMoney"), c.left);
    EXPECT_EQ(r.store->getInt("car2open"), c.bought ? 1 : 0);
    EXPECT_EQ(r.menu().garageNextButton->activeSelf(), c.bought);
    EXPECT_EQ(r.menu().garageBuyButton->activeSelf(), !c.bought);
    EXPECT_EQ(r.menu().carLockMessage->activeSelf(), !c.bought);
    EXPECT_EQ(r.shown("Canvas/NoMoney"), !c.bought);
    // The money label catches up with the store in the next frame.
    r.frame();
    EXPECT_EQ(r.menu().playerMoneyText->text, "$" + std::to_string(c.left));
  }
}

// The panels as a player walks them, clicking the scene's buttons.
TEST(ChangeCar, PanelsFollowTheButtons) {
  // All four panels are checked after each click, so a panel left open behind the new one is
  // caught.
  const std::vector<std::string> panels = {"MainMenu", "Garage", "Tracks", "Options"};
  struct Step {
    const char* click;  // a button path under Canvas/
    const char* panel;  // the one panel shown afterwards
  } walk[] = {
      {"MainMenu/Options", "Options"}, {"Options/Back", "MainMenu"}, {"MainMenu/Start", "Garage"},
      {"Garage/Back", "MainMenu"},     {"MainMenu/Start", "Garage"}, {"Garage/Next", "Tracks"},
      {"Tracks/Back", "Garage"},       {"Garage/Next", "Tracks"},
  };
  // Track 4 has to be open before the start, or its button could not be clicked at the end of the
  // walk.
  MenuRig r([](Store& s) { s.setInt("track4", 1); });
  for (const Step& s : walk) {
    SCOPED_TRACE(s.click);
    r.button(std::string("Canvas/") + s.click).click();
    for (const auto& p : panels) EXPECT_EQ(r.shown("Canvas/" + p), p == s.panel) << p;
  }
  // The walk itself stored these: the main menu's Start chose a track run and the garage's Next
  // kept the car on show.
  EXPECT_EQ(r.store->getInt("isFreeRide"), 0);
  EXPECT_EQ(r.store->getInt("carIndex"), 0);
  r.button("Canvas/Tracks/Track4").click();
  EXPECT_EQ(r.store->getInt("locationIndex"), 4);
  r.frame();
  // Scene names count from 1, so location 4 loads scene "5", and the change is complete after one
  // frame.
  EXPECT_EQ(r.engine.activeSceneName(), "5");
}

TEST(ChangeCar, FreeRideAndTheKindOfRun) {
  // track20 has three outcomes and not two: a missing key shows the closed message, a stored 0
  // gives no reaction at all, and 1 opens the garage.
  struct Case {
    const char* label;
    std::function<void(Store&)> seed;
    bool garage;        // the free-ride button opens the garage
    bool closedPanel;   // ... or shows the closed message
  } cases[] = {
      {"track20 missing", [](Store&) {}, false, true},
      {"track20 = 0 does nothing", [](Store& s) { s.setInt("track20", 0); }, false, false},
      {"track20 = 1 opens free ride", [](Store& s) { s.setInt("track20", 1); }, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MenuRig r(c.seed);
    r.menu().OnFreeRideClick();
    EXPECT_EQ(r.shown("Canvas/Garage"), c.garage);
    EXPECT_EQ(r.shown("Canvas/MainMenu"), !c.garage);
    EXPECT_EQ(r.shown("Canvas/FreeRideClosed"), c.closedPanel);
    EXPECT_EQ(r.store->getInt("isFreeRide"), c.garage ? 1 : 0);
  }

  {
  // Free ride's Next: the car and new dice, then "landscape".
  MenuRig r([](Store& s) {
    s.setInt("track20", 1);
    s.setInt("car2open", 1);
  });
  r.menu().OnFreeRideClick();
  r.menu().OnChangeCarClick(1);
  // 9 lies outside the dice range, so a value of at most 2 afterwards proves that Next rolled
  // again.
  r.store->setInt("isRain", 9);
  r.store->setInt("isDay", 9);
  r.menu().OnGarageNextClick();
  EXPECT_EQ(r.store->getInt("carIndex"), 1);
  EXPECT_LE(r.store->getInt("isRain"), 2);
  EXPECT_LE(r.store->getInt("isDay"), 2);
  EXPECT_TRUE(r.frameUntilScene("landscape"));
  }

  // Any other kind of run: Next does nothing.
  MenuRig odd([](Store& s) { s.setInt("isFreeRide", 2); });
  odd.button("Canvas/MainMenu/Start").click();
  // Needed a second time because the Start click has just stored its own kind of run over the
  // seeded 2.
  odd.store->setInt("isFreeRide", 2);
  odd.menu().OnGarageNextClick();
  EXPECT_FALSE(odd.store->hasKey("carIndex"));
  EXPECT_TRUE(odd.shown("Canvas/Garage"));
  // Several frames, so that a scene change merely requested by Next would have happened by now.
  odd.frame(5);
  EXPECT_EQ(odd.engine.activeSceneName(), "garage");
}

TEST(ChangeCar, OptionsApplyStoreAndHighlight) {
  MenuRig r;
  // The handler applies the level, stores it and recolours the labels at once; no frame is needed
  // before the checks.
  r.menu().OnOptionsQualitylevelClick(2);
  EXPECT_EQ(r.engine.qualityLevel(), 2);
  EXPECT_EQ(r.store->getInt("qualitylevel"), 2);
  EXPECT_EQ(r.labelColor(kQuality[2]), kBlack);
  EXPECT_EQ(r.labelColor(kQuality[0]), kGrey);
  r.menu().OnOptionsControllerTypeClick(1);
  EXPECT_EQ(CarController::mobileInputMode, 1);
  EXPECT_EQ(r.store->getInt("controllertype"), 1);
  EXPECT_EQ(r.labelColor(kSteer[1]), kBlack);
  // There is no button 5, so the mode, the key and the highlight must all still be those of the
  // click on 1.
  r.menu().OnOptionsControllerTypeClick(5);
  EXPECT_EQ(CarController::mobileInputMode, 1);
  EXPECT_EQ(r.store->getInt("controllertype"), 1);
  EXPECT_EQ(r.labelColor(kSteer[1]), kBlack);
}

}  // namespace
