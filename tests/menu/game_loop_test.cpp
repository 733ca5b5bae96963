// The whole loop through the game binary, as a player clicks it: boot, main menu, garage, buy a
// car, track 1, crash, game over, back to the garage (past the rewarded ad), free ride.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/store/store.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// Matches a whole log line, so a line that merely contains the text does not count.
bool logged(const Json& dump, const std::string& line) {
  for (const auto& l : dump["log"])
    if (l == line) return true;
  return false;
}

TEST(GameLoop, BootMenuGarageTrackCrashGarageFreeRide) {
  // The process id in the name keeps two runs of the tests at the same time out of each other's
  // files.
  const fs::path dir = fs::temp_directory_path() / ("nearmiss-loop-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  {
    // The inner block closes the store before the game, a separate process, opens the same
    // save.db.
    nm::Store store((dir / "save.db").string());
    store.setInt("playerMoney", 2000);  // enough for car 2 ($1500), not for car 3
    store.setInt("track20", 1);         // free ride is open
  }
  // Frames of 0.05 s: the boot loader hands over at frame 2.
  std::ofstream(dir / "input.json") << R"([
    {"frame": 20, "click": "Canvas/MainMenu/Start"},
    {"frame": 24, "click": "Canvas/GarageMenu/NextCar"},
    {"frame": 28, "click": "Canvas/GarageMenu/Buy"},
    {"frame": 32, "click": "Canvas/GarageMenu/Next"},
    {"frame": 36, "click": "Canvas/TrackMenu/Track1"},
    {"frame": 300, "set": {"component": "CarControl", "field": "hitPoints", "value": -1}},
    {"frame": 330, "click": "Canvas/GameOverMenu/GarageButton"},
    {"frame": 640, "mouse": [1228, 52], "button": 0, "down": true},
    {"frame": 641, "mouse": [1228, 52], "button": 0, "down": false},
    {"frame": 650, "click": "Canvas/MainMenu/FreeRide"},
    {"frame": 654, "click": "Canvas/GarageMenu/Next"}
  ])";
  const fs::path dump = dir / "dump.json";
  // 680 frames of 0.05 s make 34 s of game time, and the fixed step and seed keep the clicks above
  // in step with the run. Both output streams go to out.log, which the assertion below names.
  const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 " + std::string(NEARMISS_BINARY) + " --content " +
                          NEARMISS_CONTENT_DIR + " --headless --dt 0.05 --frames 680 --autopilot --seed 3 --input " +
                          (dir / "input.json").string() + " --dump " + dump.string() + " --store " +
                          (dir / "save.db").string() + " > " + (dir / "out.log").string() + " 2>&1";
  // A failed run ends the test here, before the directory is removed, so out.log stays behind for
  // reading.
  ASSERT_EQ(std::system(cmd.c_str()), 0) << "see " << (dir / "out.log");
  std::ifstream in(dump);
  const Json d = Json::parse(in);
  const Json& s = d["store"];
  EXPECT_EQ(d["scene"], "landscape");
  // Read after the crash, the ad and a new scene, so a time scale left changed by one of them
  // shows up here.
  EXPECT_EQ(d["timeScale"], 1.0);
  EXPECT_EQ(s["menuIndex"], 0);
  EXPECT_EQ(s["car2open"], 1) << "car 2 was bought";
  // Asks whether the key exists instead of reading it, since operator[] on a const Json needs the
  // key to be there.
  EXPECT_FALSE(s.contains("car3open"));
  EXPECT_EQ(s["locationIndex"], 0);
  EXPECT_EQ(s["isFreeRide"], 1);
  EXPECT_EQ(s["carIndex"], 0) << "the garage reopened on its own first car";
  EXPECT_GT(s["distanceRecord"].get<double>(), 100) << "the autopilot drove track 1 before the crash";
  // 2000 - 1500, plus what the run earned.
  EXPECT_GT(s["playerMoney"].get<int>(), 500) << "the player came back richer";
  EXPECT_TRUE(logged(d, "HandleRewardedAdOpening event received")) << "leaving the run showed the rewarded ad";
  fs::remove_all(dir);
}

// The garage's paint button takes the car on display, not the first, to the showroom, and the
// showroom's back button leads home to the garage.
TEST(GameLoop, PaintButtonShowsTheBrowsedCarInTheShowroomAndBackLeadsToTheGarage) {
  const fs::path dir = fs::temp_directory_path() / ("nearmiss-paint-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The stream is a temporary, so the script is flushed and closed at the end of this statement,
  // before the game reads it.
  std::ofstream(dir / "input.json") << R"([
    {"frame": 4, "click": "Canvas/MainMenu/Start"},
    {"frame": 6, "click": "Canvas/GarageMenu/NextCar"},
    {"frame": 8, "click": "Canvas/GarageMenu/NextCar"},
    {"frame": 10, "click": "Canvas/GarageMenu/Paint"}
  ])";
  // Gives each run its own store, dump and log by name, but both read the one input.json, so the
  // script must be written before the call. It checks with EXPECT because ASSERT returns nothing
  // and cannot be used in a lambda that returns a value.
  auto runFor = [&](int frames, const std::string& name) {
    const fs::path dump = dir / (name + ".json");
    const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 " + std::string(NEARMISS_BINARY) + " --content " +
                            NEARMISS_CONTENT_DIR + " --scene garage --headless --dt 0.05 --frames " +
                            std::to_string(frames) + " --input " + (dir / "input.json").string() + " --dump " +
                            dump.string() + " --store " + (dir / (name + ".db")).string() + " > " +
                            (dir / (name + ".log")).string() + " 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "see " << (dir / (name + ".log"));
    std::ifstream in(dump);
    // With exceptions off, a missing or broken dump gives a discarded value, which the caller
    // asserts on before reading fields.
    return Json::parse(in, nullptr, false);
  };
  const Json shown = runFor(20, "showroom");
  ASSERT_FALSE(shown.is_discarded());
  EXPECT_EQ(shown["scene"], "showroom");
  // Two NextCar clicks from index 0 lead to index 2.
  EXPECT_EQ(shown["store"]["carIndex"], 2) << "the third car was on display";

  // Opening the file again replaces the first script. Paint at frame 10 and back at frame 20 leave
  // ten frames for each scene change within the 30 that run.
  std::ofstream(dir / "input.json") << R"([
    {"frame": 4, "click": "Canvas/MainMenu/Start"},
    {"frame": 10, "click": "Canvas/GarageMenu/Paint"},
    {"frame": 20, "click": "Canvas/BackButton"}
  ])";
  const Json back = runFor(30, "back");
  ASSERT_FALSE(back.is_discarded());
  EXPECT_EQ(back["scene"], "garage");
  fs::remove_all(dir);
}

}  // namespace
