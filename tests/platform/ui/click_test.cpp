// Buttons of the retained UI clicked through the pointer path, as the fixture scene binds them.
#include <gtest/gtest.h>

#include "platform/data/dump.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/script.h"
#include "platform/ui/text.h"
#include "ui_world.h"

namespace nm {
namespace {

using Calls = std::vector<std::string>;

// Centres of the fixture's buttons (800 x 600 screen, canvas scale 1).
const Vec2 kStart(200, 125), kPrev(150, 225), kNext(300, 225), kLocked(200, 325), kHidden(500, 325);

// A click needs the press and the release on the same active, clickable button. The two points may
// differ, as in the case that goes from one corner area of the start button to the other.
TEST(UiClicks, PressAndReleaseOverTheSameClickableButtonClicks) {
  struct Case {
    const char* name;
    Vec2 press, release;
    Calls expected;
  };
  const Case cases[] = {
      {"start", kStart, kStart, {"start"}},
      {"handler with its int argument", kPrev, kPrev, {"change -1"}},
      {"two bindings run in order", kNext, kNext, {"change 1", "start"}},
      {"release elsewhere on the same button", {110, 110}, {290, 140}, {"start"}},
      {"press on one, release on another", kPrev, kNext, {}},
      {"press on a button, release off it", kStart, {400, 125}, {}},
      {"press off, release on a button", {400, 125}, kStart, {}},
      {"unclickable button", kLocked, kLocked, {}},
      {"inactive button", kHidden, kHidden, {}},
      {"just outside the right edge", {300.5f, 125}, {300.5f, 125}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each case, so recorded calls and a held press don't carry over.
    test::UiWorld w;
    ASSERT_TRUE(w.load("buttons"));
    w.frame();
    w.mouse(c.press, true);
    EXPECT_TRUE(w.clicks().calls.empty()) << "nothing before the release";
    w.mouse(c.release, false);
    EXPECT_EQ(w.clicks().calls, c.expected);
    // Runs two more frames with no input, which would expose a click that is delivered late or
    // twice.
    w.frame(2);
    EXPECT_EQ(w.clicks().calls, c.expected) << "one click, once";
  }
}

// One world is used throughout, so each step starts from the pointer position and the recorded
// calls that the previous one left.
TEST(UiClicks, WhatIsOnTopDecidesAndLooksFollowThePointer) {
  test::UiWorld w;
  ASSERT_TRUE(w.load("buttons"));
  w.frame();
  auto* start = w.engine.findPath("Canvas/Menu/StartButton")->getComponent<ui::Button>();
  auto* locked = w.engine.findPath("Canvas/Menu/LockedButton")->getComponent<ui::Button>();
  EXPECT_EQ(locked->state(), ui::ButtonState::Disabled);
  w.mouse(kStart, false);
  EXPECT_EQ(start->state(), ui::ButtonState::Hover);
  w.mouse(kStart, true);
  EXPECT_EQ(start->state(), ui::ButtonState::Pressed);
  w.mouse({400, 400}, true);
  EXPECT_EQ(start->state(), ui::ButtonState::Normal) << "dragged off while held";
  // Ends the drag, so that the click further down begins with a press of its own.
  w.mouse({400, 400}, false);

  // A panel over the button takes the pointer.
  w.engine.findPath("Canvas/Cover")->setActive(true);
  w.clickAt(kStart);
  EXPECT_TRUE(w.clicks().calls.empty());
  // The panel stays active and still lies over the button; only its claim on the pointer is
  // dropped.
  w.engine.findPath("Canvas/Cover")->getComponent<ui::Image>()->raycastTarget = false;
  w.clickAt(kStart);
  EXPECT_EQ(w.clicks().calls, Calls{"start"}) << "a panel that lets the pointer through";

  // Made clickable at run time (as the menu opens a track button).
  locked->interactable = true;
  // This button is bound to the start handler as well, so its click shows up as a second "start".
  w.clickAt(kLocked);
  EXPECT_EQ(w.clicks().calls, (Calls{"start", "start"}));
}

// Two fingers are down at once, and lifting the second must not use up or end the first one's
// press.
TEST(UiClicks, TouchesClickAndEachTouchKeepsItsOwnPress) {
  test::UiWorld w;
  ASSERT_TRUE(w.load("buttons"));
  w.frame();
  w.input->touchDown(5, kPrev);
  w.input->touchDown(6, kNext);
  w.frame();
  w.input->touchUp(6);
  w.frame();
  EXPECT_EQ(w.clicks().calls, (Calls{"change 1", "start"}));
  // Touch 5 was pressed on the previous-car button, so letting go over the start button clicks
  // neither.
  w.input->touchMove(5, kStart);
  w.input->touchUp(5);
  w.frame(2);
  EXPECT_EQ(w.clicks().calls, (Calls{"change 1", "start"})) << "released over another button";
  w.input->touchDown(7, kStart);
  w.frame();
  w.input->touchUp(7, /*canceled=*/true);
  w.frame(2);
  EXPECT_EQ(w.clicks().calls.size(), 2u) << "a canceled touch clicks nothing";
}

TEST(UiClicks, ScriptedClicksTakeTheRealPathAndFindButtonsByHandler) {
  test::UiWorld w;
  ASSERT_TRUE(w.load("buttons"));
  w.frame();
  GameObject* next = ui::findButtonByHandler("OnChangeCarClick", 1);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->path(), "Canvas/Menu/NextButton");
  EXPECT_EQ(ui::findButtonByHandler("OnChangeCarClick", -1)->path(), "Canvas/Menu/PrevButton");
  // With no argument given, any binding of the handler matches and the first button found is
  // returned. With one given, the value must match too, so 2 finds nothing.
  EXPECT_EQ(ui::findButtonByHandler("OnChangeCarClick")->path(), "Canvas/Menu/PrevButton");
  EXPECT_EQ(ui::findButtonByHandler("OnChangeCarClick", 2), nullptr);
  EXPECT_EQ(ui::findButtonByHandler("OnHiddenClick"), nullptr) << "inactive";

  // True means that the click was accepted, not that it has happened: the press comes in the next
  // frame and the release in the one after.
  ASSERT_TRUE(ui::scriptClick(*next));
  w.frame();
  EXPECT_TRUE(w.clicks().calls.empty()) << "pressed in this frame";
  w.frame();
  EXPECT_EQ(w.clicks().calls, (Calls{"change 1", "start"})) << "released in the next";

  // The locked button is found by nobody and ignores a scripted click.
  EXPECT_EQ(ui::findButtonByHandler("OnStartClick")->path(), "Canvas/Menu/StartButton");
  // Accepted because the button is active and on a canvas, but the pointer path then ignores it,
  // so the call count stays at 2. The inactive button is refused at once.
  ASSERT_TRUE(ui::scriptClick(*w.engine.findPath("Canvas/Menu/LockedButton")));
  w.frame(2);
  EXPECT_EQ(w.clicks().calls.size(), 2u);
  EXPECT_FALSE(ui::scriptClick(*w.engine.findPath("Canvas/Menu/HiddenButton")));

  // Clicks asked for in consecutive frames both arrive, in order.
  w.clicks().calls.clear();
  ASSERT_TRUE(ui::scriptClick(*w.engine.findPath("Canvas/Menu/PrevButton")));
  w.frame();
  // Asked for while the first click is still pressed, since only one frame has passed. It must
  // wait its turn, and the four frames leave room for both to finish.
  ASSERT_TRUE(ui::scriptClick(*next));
  w.frame(4);
  EXPECT_EQ(w.clicks().calls, (Calls{"change -1", "change 1", "start"}));
  EXPECT_FALSE(ui::scriptClick(*w.engine.find("Handlers"))) << "not on a canvas";
}

TEST(UiClicks, DumpShowsTextsAndButtonBindings) {
  test::UiWorld w;
  ASSERT_TRUE(w.load("buttons"));
  w.frame();
  const Json next = dumpObject(*w.engine.findPath("Canvas/Menu/NextButton"));
  EXPECT_EQ(next["clickable"], true);
  // This button has two bindings; the handler and arg at the top level come from the first. The
  // full list is under the component's onClick field.
  EXPECT_EQ(next["handler"], "OnChangeCarClick");
  EXPECT_EQ(next["arg"], 1);
  const Json locked = dumpObject(*w.engine.findPath("Canvas/Menu/LockedButton"));
  EXPECT_EQ(locked["clickable"], false);
  EXPECT_TRUE(locked["arg"].is_null());
  const Json label = dumpObject(*w.engine.findPath("Canvas/Menu/NextButton/Label"));
  EXPECT_EQ(label["text"], "NextButton");
  const Json& fields = next["components"][2]["fields"];
  EXPECT_EQ(fields["onClick"][0]["target"], "Handlers");
  // The second binding's handler takes no argument, so its arg is present but null.
  EXPECT_EQ(fields["onClick"][1]["arg"], nullptr);
}

TEST(UiClicks, BadBindingsFailTheLoadNamingThePlace) {
  struct Case {
    const char* scene;
    const char* problem;
  };
  const Case cases[] = {
      {"bad_binding_handler", "no component on \"Handlers\" has a handler \"OnNoSuchClick\""},
      {"bad_binding_arg", "handler \"OnChangeCarClick\" takes an int: give \"arg\""},
      {"bad_binding_noarg", "handler \"OnStartClick\" takes no argument: remove \"arg\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    test::UiWorld w;
    // A good scene is loaded first, so that the last check can show that a failed load leaves it
    // in place.
    ASSERT_TRUE(w.load("buttons"));
    clearLog();
    EXPECT_FALSE(w.load(c.scene));
    ASSERT_EQ(logLines().size(), 1u);
    EXPECT_NE(logLines()[0].find(std::string(c.scene) + ".scene"), std::string::npos) << logLines()[0];
    // The binding sits at the same place in all three scenes, so one path serves every case.
    EXPECT_NE(logLines()[0].find("/objects/1/children/0/components/0/fields/onClick"), std::string::npos) << logLines()[0];
    EXPECT_NE(logLines()[0].find(c.problem), std::string::npos) << logLines()[0];
    EXPECT_TRUE(w.engine.findPath("Canvas/Menu/StartButton")) << "the scene stays";
  }
}

}  // namespace
}  // namespace nm
