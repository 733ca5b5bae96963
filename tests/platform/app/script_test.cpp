/*
 * Checks the reading and the playing of input scripts without starting a game. One test loads a
 * script with loadScript and plays it with applyScriptFrame, frame by frame, into a ScriptTarget
 * whose callbacks write down what they were given. The other hands loadScript one broken text
 * after another and expects a refusal that names the file and, where an event is at fault, its
 * index.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/app/script.h"

using namespace nm;
namespace fs = std::filesystem;

namespace {

// The process id keeps parallel test processes apart. Within one process the same name gives the
// same file, which is overwritten, and removing it is left to the caller.
std::string writeTemp(const std::string& name, const std::string& text) {
  const fs::path p = fs::temp_directory_path() / ("nearmiss-script-" + std::to_string(::getpid()) + "-" + name);
  std::ofstream(p) << text;
  return p.string();
}

TEST(Script, EveryEventKindReachesItsTargetAtItsFrame) {
  // The first event is for frame 2 and the second for frame 0, so the expected result needs the
  // events played by frame, not in file order. Events that share a frame keep their order from the
  // file, as the two mouse events of frame 1 show.
  const std::string file = writeTemp("all.json", R"([
    {"frame": 2, "key": "M", "down": true},
    {"frame": 0, "axis": "Vertical", "value": 1.0},
    {"frame": 1, "mouse": [10, 20], "button": 0, "down": true},
    {"frame": 1, "mouse": [30, 40]},
    {"frame": 2, "scroll": -1.5},
    {"frame": 3, "click": "Canvas/Start"},
    {"frame": 3, "button": "OnChangeCarClick", "arg": 1},
    {"frame": 3, "button": "OnPauseClick"}
  ])");
  std::vector<ScriptEvent> events;
  std::string error;
  ASSERT_TRUE(loadScript(file, events, error)) << error;
  std::vector<std::string> seen;
  // The callbacks that return a string report a problem that way; here they return an empty one,
  // and applyScriptFrame is expected to return an empty one too.
  ScriptTarget t;
  t.key = [&](const std::string& k, bool d) { seen.push_back("key " + k + (d ? " down" : " up")); };
  t.axis = [&](const std::string& a, float v) {
    seen.push_back("axis " + a + " " + std::to_string(v));
    return std::string();
  };
  t.mouse = [&](Vec2 p, int b, bool d) {
    seen.push_back("mouse " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + " " + std::to_string(b) +
                   (d ? " down" : ""));
  };
  t.scroll = [&](float s) { seen.push_back("scroll " + std::to_string(s)); };
  t.click = [&](const std::string& p) {
    seen.push_back("click " + p);
    return std::string();
  };
  t.button = [&](const std::string& h, std::optional<int> a) {
    seen.push_back("button " + h + (a ? " " + std::to_string(*a) : ""));
    return std::string();
  };
  // Declared outside the loop so that one position in `events` serves all five calls.
  size_t next = 0;
  std::vector<std::vector<std::string>> frames;
  for (int f = 0; f < 5; ++f) {
    seen.clear();
    EXPECT_EQ(applyScriptFrame(events, next, f, t), "");
    frames.push_back(seen);
  }
  EXPECT_EQ(frames[0], (std::vector<std::string>{"axis Vertical 1.000000"}));
  // The second mouse event has no button, which reaches the target as button -1 and not down: a
  // plain move.
  EXPECT_EQ(frames[1], (std::vector<std::string>{"mouse 10,20 0 down", "mouse 30,40 -1"}));
  EXPECT_EQ(frames[2], (std::vector<std::string>{"key M down", "scroll -1.500000"}));
  EXPECT_EQ(frames[3], (std::vector<std::string>{"click Canvas/Start", "button OnChangeCarClick 1", "button OnPauseClick"}));
  // No event is set for frame 4, so an entry here would mean that an earlier one was played twice.
  EXPECT_TRUE(frames[4].empty());
  fs::remove(file);
}

TEST(Script, BadEventsAreNamedByIndex) {
  // Several numbers are chosen at the edge of a type. 1e400 does not fit a double and fails in the
  // parser, while 1e300 parses but does not fit a float. 4294967296 is 2^32, which cut to 32 bits
  // would be 0, a valid button; 18446744073709551615 is 2^64 - 1, which as a signed number would
  // be -1.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"frame": 0})", "/: the input is an array of events"},
      {R"([{"key": "M", "down": true}])", "/0: \"frame\" must be"},
      {R"([{"frame": 0, "key": "M", "down": true}, {"frame": -1, "key": "M", "down": true}])", "/1: \"frame\""},
      {R"([{"frame": 0, "key": "M"}])", "/0: a key event needs \"down\""},
      {R"([{"frame": 0, "axis": "Vertical", "value": "up"}])", "/0: an axis event needs a number"},
      {R"([{"frame": 0, "mouse": [1]}])", "/0: \"mouse\" must be [x, y]"},
      {R"([{"frame": 0, "set": {"object": "A", "component": "B", "field": "x", "value": 1}}])", "either an \"object\""},
      {R"([{"frame": 0, "set": {"object": "A"}}])", "needs a \"field\""},
      {R"([{"frame": 0, "jump": true}])", "/0: unknown event"},
      {R"([{"frame": 0,, }])", "malformed JSON"},
      // Hostile files: one message each, never a crash or a silently narrowed value.
      {R"([{"frame": 0, "axis": "Vertical", "value": 1e400}])", "number overflow parsing '1e400'"},
      {R"([{"frame": 0, "axis": "Vertical", "value": 1e300}])", "/0: an axis event needs a number"},
      {R"([{"frame": 0, "key": "M", "down": true, "dwon": false}])", "/0: unknown key \"dwon\""},
      {R"([{"frame": 0, "key": "NoSuchKey", "down": true}])", "/0: unknown key name \"NoSuchKey\""},
      {R"([{"frame": 0, "mouse": [1, 2], "button": 3, "down": true}])", "/0: a mouse \"button\" is 0"},
      {R"([{"frame": 0, "mouse": [1, 2], "button": 4294967296, "down": true}])", "/0: a mouse \"button\" is 0"},
      {R"([{"frame": 0, "button": "OnPauseClick", "arg": 99999999999999}])", "/0: \"arg\" must be a whole number"},
      {R"([{"frame": 18446744073709551615, "scroll": 1}])", "/0: \"frame\" must be"},
      {R"([{"frame": 0, "set": {"object": "A", "feild": "x", "value": 1}}])", "/0: unknown key \"feild\" in \"set\""},
  };
  // A "set" value nested far deeper than any script needs is refused while reading, before
  // copying it could exhaust the stack.
  const std::string deep = R"([{"frame": 0, "set": {"object": "A", "field": "x", "value": )" +
                           std::string(100000, '[') + std::string(100000, ']') + "}}]";
  // The deep text is built at run time, so its row is added to a copy of the table. The row keeps
  // a bare pointer into `deep`, which has to stay alive and unchanged until the loop ends.
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.push_back({deep.c_str(), "nest deeper than"});
  for (const Case& c : all) {
    // Cut to 120 characters because the deep row's text is more than 200000 long.
    SCOPED_TRACE(std::string(c.text).substr(0, 120));
    const std::string file = writeTemp("bad.json", c.text);
    std::vector<ScriptEvent> events;
    std::string error;
    EXPECT_FALSE(loadScript(file, events, error));
    EXPECT_NE(error.find(file), std::string::npos) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    fs::remove(file);
  }
}

}  // namespace
