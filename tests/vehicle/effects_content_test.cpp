// The game's own templates and the rig test yard: the crash-sound shells of the cars, the truck
// head and trailer coupling by backing on, and a headless run of the yard by the game binary.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "drive_scene.h"
#include "game_content.h"
#include "physics_scene.h"
#include "platform/core/scene.h"
#include "platform/data/asset.h"
#include "platform/data/content.h"
#include "platform/drive/car_controller.h"
#include "platform/drive/skid_marks.h"
#include "platform/physics/joints.h"
#include "vehicle/crash_sounds.h"
#include "vehicle/destroy_skidmark.h"
#include "vehicle/trailer_control.h"

namespace fs = std::filesystem;

namespace nm::test {
namespace {

// Separate logs on the shell and on the car show who hears what: the shell must be silent at rest
// and then report the wall, while the car gets the wall as a solid collision and no trigger enter.
TEST(CrashShell, HearsWhatTheCarHitsNeverItsOwnCarAndKeepsItFromTheCarsRules) {
  for (const char* path : {"Cars/car1Prefab", "Cars/car2Prefab", "Cars/car3Prefab", "Cars/car9Prefab"}) {
    SCOPED_TRACE(path);
    DriveScene s;
    s.road();
    GameObject* car = spawn(s, path, {0, 0.05f, 0});
    ASSERT_TRUE(car);
    GameObject* shell = car->findChild("CrashSensor");
    ASSERT_TRUE(shell);
    auto* sounds = shell->getComponent<crashSounds>();
    ASSERT_TRUE(sounds);
    EXPECT_EQ(sounds->sounds.size(), 4u);
    for (auto& clip : sounds->sounds) EXPECT_TRUE(clip) << clip.path;
    auto& heard = shell->addComponent<EventLog>();
    auto& carHeard = car->addComponent<EventLog>();
    s.simulate(1.5);
    EXPECT_EQ(heard.count("enter"), 0) << "standing on the road: its own body, wheels and the road are silent";
    s.engine.createObject("Wall")->setPosition({0, 1, 14});
    // Its base is at y = 0 and its near face at z = 13.5, straight ahead of the car that starts at
    // z = 0.
    s.engine.findPath("Wall")->addComponent<BoxCollider>().size = {12, 2, 1};
    s.input->setAxis("Vertical", 1);
    s.simulate(4);
    ASSERT_GE(heard.count("enter"), 1);
    EXPECT_EQ(heard.entries[0].other, "Wall");
    EXPECT_EQ(carHeard.count("enter"), 0) << "the car's own rules see no shell";
    EXPECT_GE(carHeard.count("collision"), 1);
  }
}

TEST(SkidMarkTemplate, ExpiresOnItsOwn) {
  // This test loads the template without spawn(), so it has to register the types and set the
  // content folders itself.
  useGameContent();
  std::string error;
  auto prefab = Resources::load<Prefab>("Cars/skidMark", error);
  ASSERT_TRUE(prefab) << error;
  DriveScene s;
  GameObject* mark = s.engine.instantiate(*prefab, Vec3(0), Quat(1, 0, 0, 0));
  ASSERT_TRUE(mark && mark->getComponent<destroySkidmark>());
  // A bare destroySkidmark goes after 1 s, so a greater value shows that the template sets its
  // own.
  EXPECT_GT(mark->getComponent<destroySkidmark>()->lifeTime, 1);
}

// visitActive passes over switched-off objects, so this counts the marks that show;
// skidMarkObjects() minus this is the number waiting in pools.
int skidMarksInScene(Engine& e) {
  int n = 0;
  e.visitActive([&](GameObject& o) { n += o.name() == "SkidMark" ? 1 : 0; });
  return n;
}

// Showing or waiting in a car's pool.
int skidMarkObjects(Engine& e) {
  int n = 0;
  e.visitAll([&](GameObject& o) { n += o.name() == "SkidMark" ? 1 : 0; });
  return n;
}

// Takes one small pool through filling, laying, expiry, laying again and the loss of its car. The
// total of mark objects must stay at 6 until the car is destroyed, while the number showing rises
// and falls.
TEST(SkidMarkTemplate, MarksExpireAndAFullPoolLaysFreshOnes) {
  DriveScene s;
  GameObject* yard = s.engine.createObject("Yard");  // wide enough to spin on twice
  yard->setPosition({0, -0.5f, 0});
  yard->setTag("track");
  yard->addComponent<BoxCollider>().size = {1000, 1, 1000};
  GameObject* car = spawn(s, "Cars/car2Prefab", {0, 0.05f, 0});
  ASSERT_TRUE(car);
  auto* cc = car->getComponent<CarController>();
  auto* marks = car->getComponent<SkidMarks>();
  // Set before the first simulated step, because the pool fills to this size while the car drives.
  marks->maxMarks = 6;  // fills at once
  bool first = true;
  // Gets up to speed in a straight line, then lifts off and spins the car with full steering and
  // handbrake. The inputs are cleared first because the handbrake is still on from before when
  // this runs a second time.
  auto slide = [&] {
    s.input->setAxis("Horizontal", 0);
    cc->handbrakeInput = 0;
    s.input->setAxis("Vertical", 1);
    s.simulateUntil([&] { return cc->speed() > 70; }, 20);
    if (first) {
      EXPECT_EQ(skidMarkObjects(s.engine), 6) << "the pool fills itself, out of sight, while the car drives";
      EXPECT_EQ(skidMarksInScene(s.engine), 0);
      EXPECT_EQ(marks->liveMarks(), 0);
      first = false;
    }
    s.input->setAxis("Vertical", 0);
    s.input->setAxis("Horizontal", 1);
    cc->handbrakeInput = 1;
    s.simulate(1.5);
  };
  slide();
  ASSERT_GT(skidMarksInScene(s.engine), 0);
  EXPECT_LE(skidMarksInScene(s.engine), 6);
  const int made = skidMarkObjects(s.engine);
  EXPECT_EQ(made, 6) << "the pool holds no more than its marks";
  EXPECT_GE(made, marks->liveMarks());
  // Straight wheels and a held handbrake bring the car to rest, so that no new marks follow; 18 s
  // leaves 6 s for this on top of the 12 s life.
  cc->handbrakeInput = 1;
  s.input->setAxis("Horizontal", 0);
  s.simulate(18);  // the slide runs on for a few seconds, and every mark lives 12 s after it
  EXPECT_EQ(skidMarksInScene(s.engine), 0);
  EXPECT_EQ(marks->visibleMarks(), 0);
  EXPECT_EQ(skidMarkObjects(s.engine), made) << "expired marks wait, switched off, to be laid again";
  slide();
  EXPECT_GT(skidMarksInScene(s.engine), 0) << "the full pool lays fresh marks where the old ones went";
  EXPECT_EQ(skidMarkObjects(s.engine), made) << "laid from the waiting marks, none made anew";

  // Without its car a waiting mark has nobody to lay it and goes with the car; the showing
  // ones stay on the road until their time is up.
  const int showing = skidMarksInScene(s.engine);
  s.engine.destroy(car);
  s.simulate(0.1);
  // Equal totals mean that no switched-off mark is left over. Fewer may show than before, since
  // some can run out in the 0.1 s.
  EXPECT_EQ(skidMarkObjects(s.engine), skidMarksInScene(s.engine));
  EXPECT_GT(skidMarksInScene(s.engine), 0);
  EXPECT_LE(skidMarksInScene(s.engine), showing);
  s.simulate(13);
  EXPECT_EQ(skidMarkObjects(s.engine), 0);
}

TEST(TruckAndTrailer, AParkedTrailerStaysWhereItWasLeft) {
  DriveScene s;
  s.road();
  // The quarter turn puts its rolling direction along x; it is left uncoupled, on its own brake
  // and leg.
  GameObject* trailerObj = spawn(s, "Trailer/trailer", {0, 0, 0}, fromEuler({0, 90, 0}));
  ASSERT_TRUE(trailerObj);
  s.simulate(2);
  const Vec3 settled = trailerObj->position();
  s.simulate(8);
  // The light drag brake lets it settle by millimetres, never roll away.
  EXPECT_LT(glm::distance(trailerObj->position(), settled), 0.1f);
}

// The truck starts 11 m ahead with its back to the trailer. Each phase builds on the state the
// last one left: settle, reverse and couple, tow, brake to a stop, uncouple, drive away.
TEST(TruckAndTrailer, BackingOnCouplesTowingBrakesAndTKeyFrees) {
  DriveScene s;
  s.road();
  GameObject* trailerObj = spawn(s, "Trailer/trailer", {0, 0, 0});
  GameObject* truck = spawn(s, "Cars/car9Prefab", {0, 0.05f, 11});
  ASSERT_TRUE(trailerObj && truck);
  auto* trailer = trailerObj->getComponent<TrailerControl>();
  auto* joint = trailerObj->getComponent<BallJoint>();
  auto* body = trailerObj->getComponent<Rigidbody>();
  ASSERT_TRUE(trailer && joint && body);
  s.simulate(1.5);
  EXPECT_FLOAT_EQ(body->mass, 10000) << "8000 kg of trailer and 2000 of cargo";
  EXPECT_FALSE(trailer->isConnected);
  GameObject* leg = trailerObj->findChild("Support");
  // The leg moves 0.01 per step and can pass its end by less than one step, hence the tolerance of
  // 0.011.
  EXPECT_NEAR(leg->localPosition().y, trailer->supportUpY - trailer->supportLength, 0.011f) << "standing on its leg";
  const Vec3 parked = trailerObj->position();

  s.input->setAxis("Vertical", -1);  // held at a standstill: reverse
  const double took = s.simulateUntil([&] { return trailer->isConnected; }, 20);
  ASSERT_GT(took, 0) << "the head backed under the kingpin and coupled";
  EXPECT_TRUE(joint->enabled());
  EXPECT_LT(glm::distance(trailerObj->position(), parked), 0.6f) << "set over the fifth wheel, not shoved";

  s.input->setAxis("Vertical", 1);
  s.simulate(6);
  EXPECT_GT(trailerObj->position().z, parked.z + 8) << "towed forward";
  EXPECT_GT(leg->localPosition().y, trailer->supportUpY - 0.011f) << "the leg is up";
  EXPECT_GT(trailer->carSpeedKPH, 15);
  EXPECT_LT(glm::distance(trailerObj->findChild("Kingpin")->position(), truck->findChild("head")->position()), 0.3f);

  // The trailer still rolls forward, so a backward input opposes its speed and calls for the full
  // brake.
  s.input->setAxis("Vertical", -1);
  s.simulate(0.1);
  for (auto& w : trailer->wColAll) EXPECT_EQ(w->brakeTorque, trailer->maxBrake) << "braking against the way it rolls";
  // Braking has to end near standstill, where the same input would put the truck into reverse.
  s.simulateUntil([&] { return trailer->carSpeedKPH < 0.5f; }, 15);
  s.input->setAxis("Vertical", 0);
  s.simulate(1);
  s.input->setKey("T", true);
  s.simulate(0.04);
  s.input->setKey("T", false);
  // Uncoupling has two stages: the flag drops with the key, but the joint holds until the leg has
  // wound down.
  EXPECT_FALSE(trailer->isConnected);
  s.simulate(1.5);
  EXPECT_FALSE(joint->enabled()) << "let go once the leg is down";
  const Vec3 dropped = trailerObj->position();
  s.input->setAxis("Vertical", 1);
  s.simulate(4);
  // The truck backed up from 11 m to couple, so it stood nearer than about that; over 15 m proves
  // it drove on.
  EXPECT_GT(truck->position().z - dropped.z, 15) << "the head drove off alone";
  EXPECT_LT(glm::distance(trailerObj->position(), dropped), 1.5f) << "the trailer stays on its leg";
}

TEST(RigTestScene, HeadlessRunTowsTheCoupledTrailer) {
  // The process id keeps test runs at the same time out of each other's files.
  const fs::path dir = fs::temp_directory_path() / ("nearmiss-rigtest-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "input.json") << R"([{"frame": 0, "axis": "Vertical", "value": 1.0}])";
  // Leak detection is off because a leak report would turn the exit code non-zero, and the test
  // requires 0.
  const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 " + std::string(NEARMISS_BINARY) + " --content " +
                          NEARMISS_CONTENT_DIR + " --scene rigtest --headless --frames 240 --seed 1 --input " +
                          (dir / "input.json").string() + " --dump " + (dir / "dump.json").string() + " --store " +
                          (dir / "save.db").string() + " > " + (dir / "out.txt").string() + " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(dir / "dump.json");
  const nlohmann::json d = nlohmann::json::parse(in);
  // Both point into d and stay null if the dump lacks the component, which the ASSERT catches
  // before they are read.
  const nlohmann::json *trailer = nullptr, *truck = nullptr;
  double trailerZ = 0;
  for (auto& o : d["objects"]) {
    for (auto& c : o["components"]) {
      if (o["path"] == "Trailer" && c["type"] == "TrailerControl") {
        trailer = &c["fields"];
        trailerZ = o["position"][2].get<double>();
      }
      if (o["path"] == "Truck" && c["type"] == "CarControl") truck = &c["fields"];
    }
  }
  ASSERT_TRUE(trailer && truck);
  EXPECT_EQ((*trailer)["isConnected"], true) << "it starts coupled";
  EXPECT_GT(trailerZ, 10) << "and the truck pulled it along";
  EXPECT_EQ((*truck)["hitPoints"], 1000) << "coupling costs no hit points";
  // A failed ASSERT returns before this, leaving the output and the dump in place to look at.
  fs::remove_all(dir);
}

}  // namespace
}  // namespace nm::test
