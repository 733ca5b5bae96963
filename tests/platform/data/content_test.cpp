/*
 * Loads scenes and templates from the fixture folder into a real engine and checks what arrives in
 * the objects. Probe has a field of each kind the tests need; the fixture registers it by name
 * once, then opens the content and gives it to a new engine for each test. The tests follow data
 * from file to component, through failed loads that must leave the old scene in place, through
 * immediate, end-of-frame and background scene changes, and back out through setField and
 * dumpObject.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/content.h"
#include "platform/data/dump.h"

using namespace nm;

namespace {

struct Probe : Component {
  int count = 0;
  float speed = 0;
  bool flag = false;
  std::string title;
  Vec3 offset{0};
  Color tint;
  Rect area;
  Quat turn{1, 0, 0, 0};
  Ref<GameObject> label;
  Ref<Probe> probe;
  std::vector<Ref<GameObject>> targets;
  Asset<Prefab> spawn;
  std::vector<int> numbers;
  // This and foundAtAwake are not registered as fields, so their values come from awake alone and
  // not from a scene file.
  int awakeCount = 0;
  GameObject* foundAtAwake = nullptr;
  void awake() override {
    ++awakeCount;
    foundAtAwake = engine().find("Crate");
  }
};

const std::string kDir = std::string(NEARMISS_TEST_FIXTURES) + "/data";

struct ContentTest : ::testing::Test {
  static void SetUpTestSuite() {
    // The scene files, setField and dumpObject all address the type and its members by these
    // strings, so registration has to come before the first load.
    registerComponent<Probe>("test.Probe")
        .field("count", &Probe::count)
        .field("speed", &Probe::speed)
        .field("flag", &Probe::flag)
        .field("title", &Probe::title)
        .field("offset", &Probe::offset)
        .field("tint", &Probe::tint)
        .field("area", &Probe::area)
        .field("turn", &Probe::turn)
        .field("label", &Probe::label)
        .field("probe", &Probe::probe)
        .field("targets", &Probe::targets)
        .field("spawn", &Probe::spawn)
        .field("numbers", &Probe::numbers);
    registerPrefabLoader();
  }
  void SetUp() override {
    setLogToStderr(false);
    // Tests count log lines, so entries from an earlier test must be gone.
    clearLog();
    std::string error;
    content = JsonContent::open(kDir, error);
    // A fatal failure in SetUp keeps the test body from running, so no test uses null content.
    ASSERT_TRUE(content) << error;
    engine.setContent(content.get());
  }
  // The log switch is shared by the whole process, so it is set back for the tests of other
  // suites.
  void TearDown() override { setLogToStderr(true); }
  // Declared before the engine, which gets a raw pointer to it: members are destroyed in reverse
  // order, so the engine goes first.
  std::unique_ptr<JsonContent> content;
  Engine engine;
};

TEST_F(ContentTest, SceneSetsEveryKindOfField) {
  ASSERT_TRUE(engine.loadSceneNow("main"));
  GameObject* player = engine.find("Player");
  ASSERT_TRUE(player);
  EXPECT_EQ(player->tag(), "Car");
  EXPECT_EQ(player->layer(), 4);
  auto* p = player->getComponent<Probe>();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->count, 7);
  EXPECT_FLOAT_EQ(p->speed, 2.5f);
  EXPECT_TRUE(p->flag);
  EXPECT_EQ(p->title, "hello");
  EXPECT_EQ(p->offset, Vec3(1, 2, 3));
  EXPECT_NEAR(p->tint.g, 128.0f / 255.0f, 1e-6f);
  EXPECT_EQ(p->area, (Rect{1, 2, 3, 4}));
  // The loaded rotation takes forward to +x, which is a yaw of 90 degrees.
  EXPECT_NEAR((p->turn * Vec3(0, 0, 1)).x, 1.0f, 1e-5f);
  EXPECT_EQ(p->label.get(), engine.findPath("Hud/Label"));
  EXPECT_EQ(p->probe.get(), engine.findPath("Hud/Label")->getComponent<Probe>());
  ASSERT_EQ(p->targets.size(), 2u);
  EXPECT_EQ(p->targets[0].get(), engine.find("Hud"));
  ASSERT_TRUE(p->spawn);
  EXPECT_EQ(p->numbers, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(p->foundAtAwake, engine.find("Crate")) << "creation steps run once the whole scene exists";

  // The template instance keeps its own internal reference and takes the scene's overrides.
  GameObject* crate = engine.find("Crate");
  ASSERT_TRUE(crate);
  EXPECT_EQ(crate->tag(), "track");
  EXPECT_EQ(crate->position(), Vec3(5, 0, 0));
  EXPECT_EQ(crate->getComponent<Probe>()->label.get(), crate->findChild("Lid"));
}

TEST_F(ContentTest, TemplateIsInstantiatedAtAPoseWithItsCreationStepsDone) {
  ASSERT_TRUE(engine.loadSceneNow("main"));
  auto* p = engine.find("Player")->getComponent<Probe>();
  GameObject* parent = engine.find("Hud");
  parent->setPosition({0, 0, 10});
  GameObject* a = engine.instantiate(*p->spawn, {1, 2, 3}, fromEuler({0, 90, 0}));
  GameObject* b = engine.instantiate(*p->spawn, {1, 2, 3}, fromEuler({0, 90, 0}), parent);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->getComponent<Probe>()->awakeCount, 1) << "creation step inside the call";
  EXPECT_NEAR(glm::distance(a->position(), Vec3(1, 2, 3)), 0, 1e-5f);
  EXPECT_NEAR(glm::distance(b->position(), Vec3(1, 2, 3)), 0, 1e-5f) << "the pose is a world pose";
  // The parent stands at z = 10, so world z = 3 is local z = -7.
  EXPECT_NEAR(glm::distance(b->localPosition(), Vec3(1, 2, -7)), 0, 1e-5f);
  // The lid sits one unit above its crate, on the yaw axis, so turning the crate does not move it.
  EXPECT_NEAR(glm::distance(a->findChild("Lid")->position(), Vec3(1, 3, 3)), 0, 1e-5f);
  EXPECT_NEAR(a->eulerAngles().y, 90.0f, 1e-3f);
  EXPECT_NE(a->getComponent<Probe>()->label.get(), b->getComponent<Probe>()->label.get())
      << "each copy refers to its own child";
}

// Each broken scene must give one message holding the file name, the place in the JSON and the
// problem. Indices in the path count from zero, so numbers/2 is the third entry.
TEST_F(ContentTest, BadFilesNameFileAndPathAndLeaveTheSceneAsItWas) {
  struct Case {
    const char* scene;
    const char* path;  // JSON path in the message
    const char* problem;
  } cases[] = {
      {"bad_json", "line 1, column", "malformed JSON"},
      {"bad_type", "/objects/1/children/0/components/0/type", "unknown component type \"NoSuchThing\""},
      {"bad_field", "/objects/0/components/0/fields/cuont", "unknown field \"cuont\" of test.Probe"},
      {"bad_value", "/objects/0/components/0/fields/count", "expected a whole number, got a string"},
      {"dangling", "/objects/0/components/0/fields/label", "no object \"Nowhere/Thing\""},
      {"missing_prefab", "/objects/0/components/0/fields/spawn", "missing resource \"Things/nothing\""},
      {"wrong_ref_type", "/objects/1/components/0/fields/probe", "has no component of the referenced type"},
      {"bad_array", "/objects/0/components/0/fields/numbers/2", "expected a whole number"},
  };
  // A good scene comes first, so that there is something a failed load could damage.
  ASSERT_TRUE(engine.loadSceneNow("other"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    clearLog();
    EXPECT_FALSE(engine.loadSceneNow(c.scene));
    ASSERT_EQ(logLines().size(), 1u) << "one message";
    const std::string& m = logLines().front();
    EXPECT_NE(m.find(std::string("scenes/") + c.scene + ".scene"), std::string::npos) << m;
    EXPECT_NE(m.find(c.path), std::string::npos) << m;
    EXPECT_NE(m.find(c.problem), std::string::npos) << m;
    EXPECT_EQ(engine.activeSceneName(), "other");
    EXPECT_TRUE(engine.find("OtherRoot"));
    // The single root is OtherRoot: whatever was built before the error was found has been
    // removed.
    EXPECT_EQ(engine.rootCount(), 1u) << "nothing half-built is left";
  }
}

TEST_F(ContentTest, UnknownSceneIsRefusedAndTheRunStays) {
  ASSERT_TRUE(engine.loadSceneNow("other"));
  clearLog();
  // Both forms, by name and by index, return false at once and log one line each; the frame
  // afterwards shows that no switch was left pending.
  EXPECT_FALSE(engine.loadScene("garage"));
  EXPECT_FALSE(engine.loadScene(99));
  engine.frame(0.02);
  EXPECT_EQ(engine.activeSceneName(), "other");
  ASSERT_EQ(logLines().size(), 2u);
  EXPECT_NE(logLines()[0].find("\"garage\" is not in the build list"), std::string::npos);
}

TEST_F(ContentTest, AsyncLoadHoldsAtNineTenthsUntilActivationIsAllowed) {
  ASSERT_TRUE(engine.loadSceneNow("other"));
  auto load = engine.loadSceneAsync("main");
  load->setAllowSceneActivation(false);
  std::vector<float> progress;
  // The file is read on a worker thread: wait for it in real time, bounded.
  for (int i = 0; i < 5000 && load->progress() < 0.9f; ++i) {
    engine.frame(0.02);
    progress.push_back(load->progress());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_FLOAT_EQ(load->progress(), 0.9f);
  for (int i = 0; i < 5; ++i) engine.frame(0.02);
  EXPECT_FLOAT_EQ(load->progress(), 0.9f);
  EXPECT_FALSE(load->isDone());
  EXPECT_EQ(engine.activeSceneName(), "other") << "still the old scene while activation waits";
  // Progress may stand still but must not fall. Equal neighbours count as sorted, and so does an
  // empty list.
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  load->setAllowSceneActivation(true);
  engine.frame(0.02);
  EXPECT_TRUE(load->isDone());
  EXPECT_FLOAT_EQ(load->progress(), 1.0f);
  EXPECT_EQ(engine.activeSceneName(), "main");
  EXPECT_EQ(engine.activeSceneIndex(), 0);
  EXPECT_FALSE(engine.find("OtherRoot"));
}

TEST_F(ContentTest, SurvivorsStayAcrossLoadsAndHearOfTheNewScene) {
  struct Keeper : Component {
    // -1 means the callback has not come; the index of "other" in the build list is 1.
    int loaded = -1;
    void onSceneLoaded(int index) override { loaded = index; }
  };
  ASSERT_TRUE(engine.loadSceneNow("main"));
  GameObject* k = engine.createObject("Keeper");
  auto& keeper = k->addComponent<Keeper>();
  engine.dontDestroyOnLoad(k);
  EXPECT_TRUE(engine.loadScene("other"));
  EXPECT_EQ(engine.activeSceneName(), "main") << "a synchronous load switches at the end of the frame";
  engine.frame(0.02);
  EXPECT_EQ(engine.activeSceneName(), "other");
  // The same pointer, so the object itself was kept and not rebuilt.
  EXPECT_EQ(engine.find("Keeper"), k);
  EXPECT_EQ(keeper.loaded, 1);
  EXPECT_FALSE(engine.find("Player"));
}

TEST_F(ContentTest, FieldsWrittenFromOutsideAndDumped) {
  ASSERT_TRUE(engine.loadSceneNow("main"));
  auto* p = engine.find("Player")->getComponent<Probe>();
  // setField returns an empty string on success and the error text otherwise.
  EXPECT_EQ(setField(*p, "count", -1), "");
  EXPECT_EQ(p->count, -1);
  // A reference is written as an object path, which is looked up in the running scene.
  EXPECT_EQ(setField(*p, "label", "Crate/Lid"), "");
  EXPECT_EQ(p->label.get(), engine.findPath("Crate/Lid"));
  // A fraction is refused for a whole-number field rather than rounded, and the dump below still
  // shows -1.
  EXPECT_NE(setField(*p, "count", 1.5), "");
  EXPECT_NE(setField(*p, "nothing", 1), "");
  const Json d = dumpObject(*engine.find("Player"));
  EXPECT_EQ(d["path"], "Player");
  EXPECT_EQ(d["components"][0]["type"], "test.Probe");
  EXPECT_EQ(d["components"][0]["fields"]["count"], -1);
  EXPECT_EQ(d["components"][0]["fields"]["label"], "Crate/Lid");
  // The label points to the lid, a child of the crate, so destroying the parent must clear the
  // reference too.
  engine.destroy(engine.find("Crate"));
  engine.frame(0.02);
  EXPECT_TRUE(dumpObject(*engine.find("Player"))["components"][0]["fields"]["label"].is_null())
      << "a reference to a destroyed object dumps as null";
}

}  // namespace
