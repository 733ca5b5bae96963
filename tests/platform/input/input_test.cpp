/*
 * Drives an Input by hand, frame by frame, and checks what game code would read back. Set calls
 * for keys, mouse, touches, gamepads and tilt arrive between frames, and sample() closes the
 * frame, turning them into edges, deltas, phases and smoothed axes for the getters. A test
 * therefore sets, samples, then reads. Tests build their own Input, so held keys and connected
 * pads don't carry over, though the log and the current Input are shared by the whole process.
 */
#include "platform/input/input.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/core/log.h"

namespace nm {
namespace {

// Tenths of a second keep the sums easy: an axis moving at 3 units/s changes by 0.3 a frame.
constexpr float kDt = 0.1f;

struct Edges {
  bool down, held, up;
  friend bool operator==(const Edges&, const Edges&) = default;
};
Edges edgesOf(const Input& in, const char* key) { return {in.getKeyDown(key), in.getKey(key), in.getKeyUp(key)}; }

// Each row: what arrives before a frame (press, release or both), and what that frame sees.
TEST(InputKeys, EdgesFrameByFrame) {
  struct Step {
    const char* events;  // "d" press, "u" release, in order
    Edges seen;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"press, hold, release", {{"d", {true, true, false}}, {"", {false, true, false}}, {"u", {false, false, true}}, {"", {false, false, false}}}},
      {"tap inside one frame shows down then up", {{"du", {true, true, false}}, {"", {false, false, true}}, {"", {false, false, false}}}},
      {"release and press again between frames stays held", {{"d", {true, true, false}}, {"ud", {false, true, false}}}},
      {"repeated press while held is no new edge", {{"d", {true, true, false}}, {"d", {false, true, false}}}},
      {"release without press does nothing", {{"u", {false, false, false}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Input in;
    int frame = 0;
    for (const Step& s : c.steps) {
      SCOPED_TRACE(frame++);
      // 'd' presses, any other letter releases, and an empty string sends nothing. Both calls of
      // "du" land before one sample(), yet the row expects the up edge a frame later, so that a
      // quick tap is still seen as held once.
      for (const char* e = s.events; *e; ++e) in.setKey("M", *e == 'd');
      in.sample(kDt);
      EXPECT_EQ(edgesOf(in, "M"), s.seen);
    }
  }
}

TEST(InputKeys, NamesAreCaseInsensitiveAndUnknownOnesAreRefusedOnce) {
  setLogToStderr(false);
  // The log outlives a test, so it is emptied before lines are counted.
  clearLog();
  Input in;
  EXPECT_TRUE(in.setKey("space", true));
  EXPECT_TRUE(in.setKey("F1", true));
  EXPECT_FALSE(in.setKey("NoSuchKey", true));
  in.sample(kDt);
  EXPECT_TRUE(in.getKeyDown("Space"));
  EXPECT_TRUE(in.getKeyDown("f1"));
  // The second use of the unknown name, after setKey above: both together may leave just one line
  // in the log.
  EXPECT_FALSE(in.getKey("NoSuchKey"));
  int mentions = 0;
  for (auto& l : logLines()) mentions += l.find("NoSuchKey") != std::string::npos;
  EXPECT_EQ(mentions, 1);
  setLogToStderr(true);
}

TEST(InputMouse, ButtonsPositionDeltaScrollAndPointerAxes) {
  Input in;
  in.setMousePosition({100, 100});
  in.sample(kDt);
  // The first position ever set has nothing to be compared with, so it must not read as a jump of
  // (100, 100) from the origin.
  EXPECT_EQ(in.mouseDelta(), Vec2(0));
  in.setMousePosition({130, 80});
  in.setMouseButton(1, true);
  in.addScroll(2);
  in.sample(kDt);
  EXPECT_EQ(in.mousePosition(), Vec2(130, 80));
  EXPECT_EQ(in.mouseDelta(), Vec2(30, -20));
  EXPECT_TRUE(in.getMouseButtonDown(1));
  EXPECT_FALSE(in.getMouseButton(0));
  // Pointer axes read a tenth of the raw movement: 30 pixels give 3.0 and 2 scroll steps give 0.2.
  // Pixel y grows downward, so the -20 of the move from 100 to 80 becomes +2.0.
  EXPECT_FLOAT_EQ(in.getAxis("Mouse X"), 3.0f);
  EXPECT_FLOAT_EQ(in.getAxis("Mouse Y"), 2.0f) << "moving up is positive";
  EXPECT_FLOAT_EQ(in.getAxis("Mouse ScrollWheel"), 0.2f);
  // A frame without events: movement and scroll fall back to zero, while the button, never
  // released, stays held.
  in.sample(kDt);
  EXPECT_EQ(in.mouseDelta(), Vec2(0));
  EXPECT_EQ(in.scrollDelta(), 0.0f);
  EXPECT_FLOAT_EQ(in.getAxis("Mouse X"), 0.0f);
  EXPECT_TRUE(in.getMouseButton(1));
}

// The default key axes move toward the target at 3 units/s and fall back at 3 units/s; with
// snap, reversing jumps to 0 before moving on.
TEST(InputAxes, KeySmoothingTowardTargetGravityAndSnap) {
  struct Step {
    const char* hold;  // keys held during this frame
    float value;
  };
  // Frame four would reach 1.2 and is clamped to 1.0. At "DownArrow" the axis stands at 0.4: snap
  // drops it to 0 and the frame's step takes it to -0.3, where without snap it would read 0.1. The
  // last two rows show the fall stopping at 0 instead of crossing it.
  const std::vector<Step> steps = {
      {"UpArrow", 0.3f}, {"UpArrow", 0.6f}, {"W", 0.9f}, {"UpArrow", 1.0f}, {"UpArrow", 1.0f},
      {"", 0.7f},  {"", 0.4f},  {"DownArrow", -0.3f}, {"S", -0.6f}, {"", -0.3f}, {"", 0.0f}, {"", 0.0f},
  };
  Input in;
  const char* held = "";
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    // The old key goes up before the new one goes down, both ahead of the same sample(). Repeating
    // a key, or passing from UpArrow to W, thus leaves the axis no frame without a key.
    if (*held) in.setKey(held, false);
    held = steps[i].hold;
    if (*held) in.setKey(held, true);
    in.sample(kDt);
    EXPECT_NEAR(in.getAxis("Vertical"), steps[i].value, 1e-5);
  }
}

TEST(InputAxes, RawStickOverrideAndConfiguredAxis) {
  Input in;
  in.setKey("RightArrow", true);
  in.sample(kDt);
  // The raw value jumps to the target at once, while the smoothed one has made a single step of
  // 0.3.
  EXPECT_FLOAT_EQ(in.getAxisRaw("Horizontal"), 1.0f);
  EXPECT_NEAR(in.getAxis("Horizontal"), 0.3f, 1e-5);
  in.setKey("RightArrow", false);

  // A gamepad stick is analog: not smoothed, dead zone removed and rescaled.
  in.gamepadConnected(7, "pad");
  in.setGamepadAxis(7, GamepadAxis::LeftY, 0.1f);
  in.sample(kDt);
  EXPECT_EQ(in.getAxis("Vertical"), 0.0f) << "inside the dead zone";
  // Full deflection must still give a full -1 after the dead zone is rescaled, and in one frame,
  // where a key would only have reached -0.3.
  in.setGamepadAxis(7, GamepadAxis::LeftY, -1.0f);
  in.sample(kDt);
  EXPECT_FLOAT_EQ(in.getAxis("Vertical"), -1.0f);
  in.gamepadDisconnected(7);

  // An injected value holds until changed.
  EXPECT_TRUE(in.setAxis("Vertical", 0.5f));
  // Three frames tell an injected value from a key's: falling at 3 units/s, 0.5 would be down to
  // 0.2 after the first.
  for (int i = 0; i < 3; ++i) in.sample(kDt);
  EXPECT_FLOAT_EQ(in.getAxis("Vertical"), 0.5f);
  in.setAxis("Vertical", 0);
  in.sample(kDt);
  EXPECT_FLOAT_EQ(in.getAxis("Vertical"), 0.0f);

  // At 10 units/s one frame of 0.1 s covers the whole way to 1.0; the default 3 would give 0.3.
  const auto settings = nlohmann::json::parse(R"({"axes": [{"name": "Throttle", "positive": ["T"], "sensitivity": 10, "gravity": 10}]})");
  ASSERT_EQ(in.configure(settings, "project.json/settings/input"), "");
  in.setKey("T", true);
  in.sample(kDt);
  EXPECT_FLOAT_EQ(in.getAxis("Throttle"), 1.0f);
}

TEST(InputAxes, BadSettingsNameWhereAndChangeNothing) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {R"({"axes": [{"name": "Horizontal", "positive": ["Nope"]}]})", "in/axes/0/positive/0: unknown key \"Nope\""},
      {R"({"axes": [{"positive": ["A"]}]})", "in/axes/0: an axis needs a \"name\" (string)"},
      {R"({"axes": [{"name": "H", "gravity": "fast"}]})", "in/axes/0/gravity: expected a number, got string"},
      {R"({"axes": [{"name": "H", "pointer": "z"}]})", "in/axes/0/pointer: expected \"x\", \"y\", \"scroll\" or null"},
      {R"({"tilt": {"leftKey": 3}})", "in/tilt/leftKey: expected a key name or null"},
      {R"({"keys": []})", "in/keys: unknown input setting"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    Input in;
    // The second argument is the prefix of the error's path: "in" plus the JSON keys and array
    // indices down to the bad value, as in in/axes/0/positive/0.
    EXPECT_EQ(in.configure(nlohmann::json::parse(c.json), "in"), c.error);
    // D must still drive Horizontal at the default speed. The first case tries to redefine that
    // very axis, so a half-applied configuration would show here.
    in.setKey("D", true);
    in.sample(kDt);
    EXPECT_NEAR(in.getAxis("Horizontal"), 0.3f, 1e-5) << "defaults stay";
  }
}

TEST(InputTouch, PhasesAcrossFramesIncludingATapInsideOneFrame) {
  Input in;
  in.touchDown(1, {10, 10});
  in.sample(kDt);
  ASSERT_EQ(in.touchCount(), 1u);
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::Began);
  in.touchMove(1, {15, 12});
  in.touchDown(2, {50, 50});
  // Touch 2 begins and ends before one sample(). It reads Began in this frame and Ended in the
  // next, alongside touch 1, and only then leaves the list.
  in.touchUp(2);
  in.sample(kDt);
  ASSERT_EQ(in.touchCount(), 2u);
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::Moved);
  EXPECT_EQ(in.touches()[0].deltaPosition, Vec2(5, 2));
  EXPECT_EQ(in.touches()[1].phase, TouchPhase::Began);
  in.touchUp(1);
  in.sample(kDt);
  ASSERT_EQ(in.touchCount(), 2u);
  EXPECT_EQ(in.touches()[0].phase, TouchPhase::Ended);
  EXPECT_EQ(in.touches()[1].phase, TouchPhase::Ended);
  in.sample(kDt);
  EXPECT_EQ(in.touchCount(), 0u);
}

TEST(InputGamepad, ConnectDisconnectEventsAndButtonsAsKeys) {
  Input in;
  in.gamepadConnected(3, "pad");
  in.setGamepadButton(3, GamepadButton::A, true);
  in.sample(kDt);
  ASSERT_EQ(in.gamepadEvents().size(), 1u);
  EXPECT_TRUE(in.gamepadEvents()[0].connected);
  EXPECT_EQ(in.gamepads().size(), 1u);
  EXPECT_TRUE(in.getKeyDown("GamepadA"));
  // Button A is still down and no release is sent, so the up edge below has to come from the
  // disconnection itself.
  in.gamepadDisconnected(3);
  in.sample(kDt);
  // The list holds the events of the latest frame only: the connection seen before is gone,
  // leaving one entry.
  ASSERT_EQ(in.gamepadEvents().size(), 1u);
  EXPECT_FALSE(in.gamepadEvents()[0].connected);
  EXPECT_TRUE(in.gamepads().empty());
  EXPECT_TRUE(in.getKeyUp("GamepadA")) << "a vanished pad releases its buttons";
}

TEST(InputTilt, EmulatedFromKeysUntilASensorReports) {
  Input in;
  EXPECT_TRUE(in.tiltEmulated());
  EXPECT_NEAR(in.acceleration().x, 0.0f, 1e-6);
  in.setKey("E", true);
  // Each frame turns 18 degrees: 18, 36, then the limit of 45 in the third. The other frames check
  // that it holds there.
  for (int i = 0; i < 10; ++i) in.sample(kDt);  // 180 deg/s: the 45 deg limit within 0.25 s
  EXPECT_NEAR(in.acceleration().x, std::sin(45 * kDegToRad), 1e-5);
  EXPECT_LT(in.acceleration().y, 0.0f);
  // E is still held, so this also shows that one sensor report overrides the keys.
  in.setAcceleration({-0.2f, -0.9f, -0.3f});
  in.sample(kDt);
  EXPECT_FALSE(in.tiltEmulated());
  EXPECT_FLOAT_EQ(in.acceleration().x, -0.2f);
}

TEST(InputGlobal, CurrentIsTheNewestAndAnIdleOneOtherwise) {
  {
    // The inner scope destroys this Input before the checks below, which need a process with none
    // alive.
    Input a;
    EXPECT_EQ(&input(), &a);
  }
  Input& idle = input();
  // input() has already handed out the idle object, yet current() stays null: the fallback does
  // not count as a current Input.
  EXPECT_EQ(Input::current(), nullptr);
  EXPECT_FALSE(idle.getKey("Space"));
  EXPECT_EQ(&input(), &idle);
}

}  // namespace
}  // namespace nm
