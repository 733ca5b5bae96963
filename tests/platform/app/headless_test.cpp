/*
 * Most of these tests fill a RunOptions, call runGame inside the test process and compare the JSON
 * dump it leaves with the values the scene should reach. Mover is registered in this process under
 * "test.Mover", so runs made here can load it, while the separately started binary reports it as
 * unknown. Two tests take another way: one starts the binary through the shell and reads its exit
 * status and output, the other calls openingQualityLevel on a store it has just filled. Store,
 * dump and captured output go to a folder made per test and deleted after it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/app/runner.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/content.h"
#include "platform/store/save_store.h"

using namespace nm;
namespace fs = std::filesystem;

namespace {

// Drives along +z at `speed` m/s of game time and counts its frames in the save store.
struct Mover : Component {
  float speed = 0;
  Ref<GameObject> label;
  int frames = 0;
  void update() override {
    // World space keeps the motion along the scene's z axis whatever the object's own rotation. At
    // speed 6 and a step of 0.05 s one frame moves it 0.3 m.
    gameObject().translate({0, 0, speed * engine().clock().deltaTime()}, Space::World);
    // Counted up before it is stored, so after n updates the store holds n; a run of 30 frames
    // must end with 30.
    saveStore().setInt("frames", ++frames);
  }
};

const std::string kDir = std::string(NEARMISS_TEST_FIXTURES) + "/app";

struct HeadlessTest : ::testing::Test {
  static void SetUpTestSuite() {
    // The registration has to come before runGame, because a scene names its components by this
    // text and their fields by these keys.
    registerComponent<Mover>("test.Mover").field("speed", &Mover::speed).field("label", &Mover::label);
  }
  void SetUp() override {
    tmp = fs::temp_directory_path() / ("nearmiss-headless-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(tmp);
    clearLog();
  }
  void TearDown() override { fs::remove_all(tmp); }
  RunOptions options() {
    RunOptions o;
    o.content = kDir;
    o.headless = true;
    o.store = (tmp / "save.db").string();
    o.dump = (tmp / "dump.json").string();
    return o;
  }
  Json dump() {
    std::ifstream in(tmp / "dump.json");
    return Json::parse(in);
  }
  // Gives the first object with that path, or null if there is none. The pointer leads into `d`,
  // so the caller has to keep the dump in a variable and not pass a temporary.
  static const Json* object(const Json& d, const std::string& path) {
    for (auto& o : d["objects"])
      if (o["path"] == path) return &o;
    return nullptr;
  }
  fs::path tmp;
};

TEST_F(HeadlessTest, ScriptedRunDumpsObjectsFieldsStoreAndClock) {
  RunOptions o = options();
  o.frames = 30;
  o.dt = 0.05;
  o.input = kDir + "/input.json";
  ASSERT_EQ(runGame(o), 0);
  const Json d = dump();
  EXPECT_EQ(d["frame"], 30);
  EXPECT_NEAR(d["time"].get<double>(), 1.5, 1e-6);
  EXPECT_EQ(d["timeScale"], 1.0);
  EXPECT_EQ(d["scene"], "drive");
  EXPECT_EQ(d["store"]["frames"], 30);
  const Json* car = object(d, "Road/Car");
  ASSERT_TRUE(car);
  EXPECT_EQ(car->at("name"), "Car");
  EXPECT_EQ(car->at("tag"), "Car");
  EXPECT_EQ(car->at("active"), true);
  // 10 frames at 1 m/s, then 20 at 6 m/s, 0.05 s each.
  EXPECT_NEAR(car->at("position")[2].get<double>(), 0.5 + 6.0, 1e-4);
  const Json& mover = car->at("components")[0];
  EXPECT_EQ(mover["type"], "test.Mover");
  EXPECT_EQ(mover["enabled"], true);
  EXPECT_EQ(mover["fields"]["speed"], 6.0);
  EXPECT_EQ(mover["fields"]["label"], "Sign");
  EXPECT_EQ(object(d, "Sign")->at("position"), Json::array({4.0, 5.0, 6.0}));
}

TEST_F(HeadlessTest, SameSeedSameRun) {
  RunOptions o = options();
  o.frames = 5;
  o.seed = 7;
  ASSERT_EQ(runGame(o), 0);
  Json a = dump();
  // Without this the second run would open the save the first one left, and the two would not
  // start alike.
  fs::remove(tmp / "save.db");
  ASSERT_EQ(runGame(o), 0);
  Json b = dump();
  a.erase("log");
  b.erase("log");
  // Object ids come from the process-wide handle table, so a second run in this process gets
  // other ids; runs of the binary repeat them (the object-id tests check that).
  for (Json* d : {&a, &b})
    for (Json& o : (*d)["objects"]) o.erase("id");
  EXPECT_EQ(a, b);
}

TEST_F(HeadlessTest, TrackScenesAreNamesNotIndexes) {
  RunOptions o = options();
  o.frames = 1;
  o.scene = "1";
  ASSERT_EQ(runGame(o), 0);
  EXPECT_EQ(dump()["scene"], "1") << "--scene 1 is the scene named \"1\", not build index 1";
  o.scene.reset();
  o.sceneIndex = 0;
  ASSERT_EQ(runGame(o), 0);
  EXPECT_EQ(dump()["scene"], "drive");
}

// The command line itself: exit codes and one clear message for each kind of bad input.
TEST_F(HeadlessTest, CommandLineErrorsExitOneWithAMessage) {
  const std::string bin = NEARMISS_BINARY;
  std::ofstream(tmp / "bad.json") << "[{\"frame\": 1, \"kye\": \"M\"}]";
  const std::string content = "--content " + kDir + " ";
  // The last row names no scene, so the first one opens, and that one holds a Mover the binary
  // does not know; rows with `--scene 1` avoid it. An empty message means that the exit code alone
  // is checked.
  struct Case {
    std::string args;
    int code;
    std::string message;
  } cases[] = {
      {content + "--headless --frames 2 --scene 1", 0, ""},
      {content + "--headless --scene 1", 1, "--headless needs --frames N"},
      {content + "--headless --frames 2 --scene nowhere", 1, "no scene of that name"},
      {content + "--headless --frames 2 --scene-index 9", 1, "--scene-index 9"},
      {content + "--headless --frames 2 --scene 1 --dt 0", 1, "--dt must be"},
      {content + "--headless --frames 2 --frobnicate", 1, "--frobnicate"},
      {content + "--headless --frames 2 --scene 1 --input " + (tmp / "bad.json").string(), 1,
       "bad.json: /0: unknown event"},
      {"--headless --frames 2 --content " + (tmp / "none").string(), 1, "project.json: cannot be read"},
      {content + "--headless --frames 2", 1, "unknown component type \"test.Mover\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string cmd = bin + " --store " + (tmp / "s.db").string() + " " + c.args + " > " +
                            (tmp / "out.txt").string() + " 2>&1";
    const int status = std::system(cmd.c_str());
    EXPECT_EQ(WEXITSTATUS(status), c.code);
    std::ifstream in(tmp / "out.txt");
    const std::string out((std::istreambuf_iterator<char>(in)), {});
    if (!c.message.empty()) {
      EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
  }
}

// The boot screen opens at the level the menu will apply as it starts, so that what it draws
// while it waits readies the menu's drawing; a run of any other scene opens at the default.
TEST_F(HeadlessTest, TheBootScreenOpensAtTheLevelTheMenuWillApply) {
  std::string error;
  auto content = JsonContent::open(NEARMISS_CONTENT_DIR, error);
  ASSERT_TRUE(content) << error;
  const int last = static_cast<int>(content->qualityLevels().size()) - 1;
  ASSERT_GE(last, 1);
  ASSERT_NE(content->defaultQualityLevel(), 0) << "the case of a fresh save needs a default other than 0";
  // Worked through with six levels, `last` is 5: a saved 10 is cut to 5 and a saved -2 is raised
  // to 0. The last row saves 0, which differs from the default, so getting the default shows that
  // the saved level was ignored.
  struct Case {
    const char* what;
    bool saved;
    int level;
    bool firstScene;
    int want;
  } cases[] = {
      {"fresh save, boot screen: the menu's 0", false, 0, true, 0},
      {"saved level, boot screen", true, last, true, last},
      {"saved level past the last: the nearest", true, last + 5, true, last},
      {"saved level below 0: the nearest", true, -2, true, 0},
      {"another first scene: the default", true, 0, false, content->defaultQualityLevel()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = tmp / "quality.db";
    // Each row starts from a store without the key, so that `saved` alone decides whether a level
    // is found.
    fs::remove(file);
    Store store(file.string());
    if (c.saved) store.setInt("qualitylevel", c.level);
    EXPECT_EQ(openingQualityLevel(*content, store, c.firstScene), c.want);
  }
}

}  // namespace
