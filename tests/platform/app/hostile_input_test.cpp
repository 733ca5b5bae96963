// Files a hostile user could hand the game: each gets one message and a clean exit, never a
// crash, an abort or a run that goes on with broken values.
#include <string>
#include <vector>

#include "game_binary.h"

namespace nm::test {
namespace {

using Json = nlohmann::json;

// Builds `levels` objects, one inside the other, around an empty innermost one. Each level costs
// two JSON levels, the object and its `children` array. With the scene's own two levels and the
// innermost object, nested(120) is 243 JSON levels deep: under the limit of 256, so the limit of
// 100 objects is what stops it. nested(1400) reaches 2803 and breaks the JSON limit.
std::string nested(int levels) {
  std::string s;
  for (int i = 0; i < levels; ++i) s += R"({"name": "N", "children": [)";
  s += "{}";
  for (int i = 0; i < levels; ++i) s += "]}";
  return s;
}

// The run fixture's track with one piece of its text replaced.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // Replaces the first match. If the fixture has changed and `from` is gone, the test is marked
  // failed and the text comes back as it was; the fatal ASSERT macros cannot be used in a function
  // that returns a value.
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

struct HostileContent : GameBinaryTest {};

// Scenes and templates, each the first scene of a run: exit 1 with the file and the problem.
TEST_F(HostileContent, BadScenesAndTemplatesExitOneWithAMessage) {
  const std::string track = read(content() / "scenes/track.scene");
  // `name` serves as both file name and scene name; `message` is a part of the output. The first
  // three rows step down through the limits: 1e400 does not fit a double and fails in the JSON
  // parser, 1e39 fits a double but not a float (about 3.4e38), and 1e38 fits a float but is past
  // the largest coordinate.
  struct Case {
    std::string name;
    std::string scene;
    std::string message;
  } cases[] = {
      {"range", R"({"objects": [{"name": "A", "position": [1e400, 0, 0]}]})", "range.scene: number overflow"},
      {"pastfloat", R"({"objects": [{"name": "A", "position": [1e39, 0, 0]}]})", "/objects/0/position/0: the number"},
      {"far", R"({"objects": [{"name": "A", "position": [0, 0, 1e38]}]})", "/objects/0/position/2: a coordinate is at most"},
      {"self", R"({"objects": [{"prefab": "Loop/self"}]})",
       "a template contains itself: " + (content() / "Loop/self.prefab").string() + " -> " +
           (content() / "Loop/self.prefab").string()},
      {"pair", R"({"objects": [{"prefab": "Loop/a"}]})",
       "a template contains itself: " + (content() / "Loop/a.prefab").string() + " -> " +
           (content() / "Loop/b.prefab").string() + " -> " + (content() / "Loop/a.prefab").string()},
      {"deep", R"({"objects": [)" + nested(1400) + "]}", "deep.scene: values nest deeper than 256 levels"},
      {"deepobjects", R"({"objects": [)" + nested(120) + "]}", "objects nest deeper than 100 levels"},
      {"mass0", R"({"objects": [{"components": [{"type": "Rigidbody", "fields": {"mass": 0}}]}]})",
       "/objects/0/components/0/fields/mass: expected a mass of more than 0"},
      {"massneg", R"({"objects": [{"components": [{"type": "Rigidbody", "fields": {"mass": -5}}]}]})", "expected a mass"},
      {"masshuge", R"({"objects": [{"components": [{"type": "Rigidbody", "fields": {"mass": 1e38}}]}]})", "expected a mass"},
      {"box0", R"({"objects": [{"components": [{"type": "BoxCollider", "fields": {"size": [1, 0, 1]}}]}]})",
       "fields/size/1: expected a length of more than 0"},
      {"sphere", R"({"objects": [{"components": [{"type": "SphereCollider", "fields": {"radius": -1}}]}]})",
       "fields/radius: expected a length"},
      {"partlength", replaced(track, R"("nextTrack": "track2",)", R"("nextTrack": "track2", "partLength": 0,)"),
       "partLength must be more than 0"},
      {"noparts", replaced(track, R"("randomParts": ["Road/a", "Road/b", "Road/c"])", R"("randomParts": [])"),
       "randomParts lists no segment template"},
  };
  // The self template contains itself directly; a and b contain each other, and in a the link sits
  // one child deeper. The check therefore has to follow a chain through nested children, and the
  // message lists it back to its start.
  write(content() / "Loop/self.prefab", R"({"name": "Self", "children": [{"prefab": "Loop/self"}]})");
  write(content() / "Loop/a.prefab", R"({"name": "A", "children": [{"name": "Mark", "children": [{"prefab": "Loop/b"}]}]})");
  write(content() / "Loop/b.prefab", R"({"name": "B", "children": [{"prefab": "Loop/a"}]})");
  // Each entry brings its own leading comma because `track` stands before them all in the
  // project's list.
  std::string list;
  for (const Case& c : cases) {
    write(content() / ("scenes/" + c.name + ".scene"), c.scene);
    list += ", \"" + c.name + "\"";
  }
  write(content() / "project.json", R"({"scenes": ["track")" + list + "]}");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = run("--frames 3 --scene " + c.name);
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  }
}

// A car template that does not load is a content error of the run, not a run without a car.
TEST_F(HostileContent, ARunWithoutACarTemplateExitsOne) {
  write(content() / "Cars/car1Prefab.prefab", R"({"name": "Car", "components": [{"type": "NoSuchType"}]})");
  const Result r = run("--frames 3 --scene track");
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("no car for this run"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("unknown component type \"NoSuchType\""), std::string::npos) << r.out;
}

TEST_F(HostileContent, DeeplyNestedProjectSettingExitsOne) {
  // The brackets are balanced, so the depth is what is wrong with the text. At 100000 levels, a
  // reader that recursed per level without a limit could run out of stack.
  write(content() / "project.json",
        R"({"scenes": ["track"], "settings": {"input": )" + std::string(100000, '[') + std::string(100000, ']') + "}}");
  const Result r = run("--frames 3");
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("project.json: values nest deeper than 256 levels"), std::string::npos) << r.out;
}

// A generated mesh past any real size is refused (it would take minutes and gigabytes); the
// object stays, without its mesh.
TEST_F(HostileContent, HugeGeneratedMeshIsRefusedWithALogLine) {
  write(content() / "scenes/track.scene",
        R"({"objects": [{"name": "Road", "components": [{"type": "MeshFilter", "fields": {"generator": "road", "size": [3.6, 0.2, 3600000]}}]}]})");
  const Result r = run("--frames 2 --dump " + (tmp / "dump.json").string());
  // A refused mesh does not fail the run: 3600000 m is 1800 times the limit, yet the exit code is
  // 0, and the reason is looked for in the dump, not in the output.
  ASSERT_EQ(r.code, 0) << r.out;
  const std::string dump = read(tmp / "dump.json");
  EXPECT_NE(dump.find("generator takes sizes up to 2000 m"), std::string::npos);
}

// Scripted writes that would break the run or its physics, on the run fixture's track.
TEST_F(HostileContent, ScriptedWritesNeverCrashTheRun) {
  // Code 0 marks writes the run has to live with, code 1 those refused with a message. Each script
  // holds one event, so its errors begin with `/0`; the box row's second `/0` is the first element
  // of `value`. The two far positions fail at different limits: 1e39 does not fit a float, 1e30
  // does but is past the largest coordinate.
  struct Case {
    std::string name;
    std::string events;
    int code;
    std::string message;
  } cases[] = {
      // The pool must never index past its lists, whatever a script leaves in them.
      {"empty visibleParts", R"({"frame": 2, "set": {"component": "mainSceneScript", "field": "visibleParts", "value": []}})", 0, ""},
      {"empty randomParts", R"({"frame": 2, "set": {"component": "mainSceneScript", "field": "randomParts", "value": []}})", 0, ""},
      {"empty playerResps", R"({"frame": 2, "set": {"component": "mainSceneScript", "field": "playerResps", "value": []}})", 0, ""},
      {"mass 0", R"({"frame": 2, "set": {"component": "Rigidbody", "field": "mass", "value": 0}})", 1,
       "/0: expected a mass of more than 0"},
      {"box size 0", R"({"frame": 2, "set": {"component": "BoxCollider", "field": "size", "value": [0, 0, 0]}})", 1,
       "/0: /0: expected a length"},
      {"far position", R"({"frame": 2, "set": {"component": "CarControl", "position": [0, 1e39, 0]}})", 1,
       "\"position\" must be [x, y, z], finite numbers"},
      {"far position in range of float", R"({"frame": 2, "set": {"component": "CarControl", "position": [0, 1e30, 0]}})", 1,
       "a coordinate is at most"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write(tmp / "input.json", "[" + c.events + "]");
    // The writes come at frame 2; a run of 40 frames has to go on with the changed lists long
    // after that.
    const Result r = run("--frames 40 --scene track --autopilot --input " + (tmp / "input.json").string());
    EXPECT_EQ(r.code, c.code) << r.out;
    if (!c.message.empty()) {
      EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
  }
}

// Any stored int is safe, the largest included: the car falls back to car 0.
TEST_F(HostileContent, StoredCarIndexAtTheIntLimitFallsBackToCarZero) {
  // The sqlite3 command line tool makes the save before the game starts, so the game finds the
  // table and the row already there. If the tool is missing, the ASSERT ends the test here.
  ASSERT_EQ(std::system(("sqlite3 " + (tmp / "save.db").string() +
                         " \"CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL CHECK(type IN "
                         "('int','float')), value NUMERIC NOT NULL); INSERT INTO prefs VALUES('carIndex','int',2147483647)\"")
                            .c_str()),
            0);
  const Result r = run("--frames 3 --scene track --dump " + (tmp / "dump.json").string());
  ASSERT_EQ(r.code, 0) << r.out;
  // Template names count from 1, so index 2147483647 asks for car 2147483648. That is one more
  // than a 32-bit int holds; the number in the text shows that the addition did not overflow.
  EXPECT_NE(read(tmp / "dump.json").find("car2147483648Prefab"), std::string::npos);
}

// Bytes that are not UTF-8 in the log or the save file are replaced in the dump, never abort it.
TEST_F(HostileContent, DumpReplacesBytesThatAreNotUtf8) {
  // The byte 0xff occurs in no UTF-8 text. It also makes the scene malformed, which is why that
  // row expects exit 1 and still a dump.
  write(content() / "scenes/track.scene", "{\"objects\": [\xff]}");
  // In the key x'c328', 0xc3 announces a two-byte character, but 0x28 cannot be its second byte.
  ASSERT_EQ(std::system(("sqlite3 " + (tmp / "save.db").string() +
                         " \"CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL CHECK(type IN "
                         "('int','float')), value NUMERIC NOT NULL); INSERT INTO prefs VALUES(x'c328','int',1)\"")
                            .c_str()),
            0);
  // The last row brings its own `--store`, so run() adds no default and the save made above is not
  // named; the bad byte then comes from the path.
  struct Case {
    std::string name;
    std::string args;
    int code;
  } cases[] = {
      {"stray byte echoed from a broken scene", "--scene track", 1},
      {"save key", "--scene second", 0},
      {"store path in a missing folder", "--scene second --store " + (tmp / "no\xff/save.db").string(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A dump left by the row before would hide that this run wrote none.
    fs::remove(tmp / "dump.json");
    const Result r = run("--frames 2 --dump " + (tmp / "dump.json").string() + " " + c.args);
    EXPECT_EQ(r.code, c.code) << r.out;
    const Json d = Json::parse(read(tmp / "dump.json"), nullptr, false);
    ASSERT_FALSE(d.is_discarded()) << "the dump is valid JSON";
    EXPECT_NE(d.dump().find("\xef\xbf\xbd"), std::string::npos) << "U+FFFD stands for the bad bytes";
  }
}

TEST_F(HostileContent, BadInputFilesAndOutputsExitOne) {
  write(tmp / "range.json", R"([{"frame": 0, "axis": "Vertical", "value": 1e400}])");
  // /dev/zero has no end, so that row can finish because reading stops at 32 MiB. The sound file's
  // folder is not made by the test, so the file cannot be opened for writing.
  struct Case {
    std::string args;
    std::string message;
  } cases[] = {
      {"--input " + (tmp / "range.json").string(), "range.json: number overflow"},
      {"--input /dev/zero", "/dev/zero: larger than 32 MiB"},
      {"--audio-out " + (tmp / "missing/sound.wav").string(), "--audio-out: cannot write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = run("--frames 2 --scene track " + c.args);
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace nm::test
