// Taps on an ad belong to the ad: closing the rewarded ad that a restart showed, with its close
// button right over the HUD's pause button, must not pause the new run beneath it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

TEST(AdTap, ClosingTheAdOverThePauseButtonDoesNotPauseTheRun) {
  const fs::path dir = fs::temp_directory_path() / ("nearmiss-adtap-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Drive, die, restart (which shows the rewarded ad the run loaded), then tap the ad's close
  // button, which sits where the HUD's pause button is.
  std::ofstream(dir / "input.json") << R"([
    {"frame": 0, "axis": "Vertical", "value": 1.0},
    {"frame": 420, "set": {"component": "CarControl", "field": "hitPoints", "value": -1}},
    {"frame": 520, "button": "OnRestartClick"},
    {"frame": 1500, "mouse": [1228, 52], "button": 0, "down": true},
    {"frame": 1502, "mouse": [1228, 52], "button": 0, "down": false}
  ])";
  const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 " + std::string(NEARMISS_BINARY) + " --content " +
                          NEARMISS_CONTENT_DIR + " --scene 1 --headless --frames 1600 --seed 3 --input " +
                          (dir / "input.json").string() + " --dump " + (dir / "dump.json").string() + " --store " +
                          (dir / "save.db").string() + " > " + (dir / "out.log").string() + " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(dir / "dump.json");
  const nlohmann::json d = nlohmann::json::parse(in);
  bool opened = false;
  for (auto& line : d["log"]) opened = opened || line == "HandleRewardedAdOpening event received";
  EXPECT_TRUE(opened) << "the restart showed the ad";
  EXPECT_EQ(d["timeScale"], 1) << "the new run is not paused";
  // The tap closed the ad: the new run has been going for the last hundred frames.
  const double clock = d["time"].get<double>();
  EXPECT_GT(clock, 1.0);
  for (auto& o : d["objects"])
    if (o["name"] == "PauseMenu") EXPECT_FALSE(o["active"].get<bool>());
  // The ad events are the log's, in the file beside the save file, not on the console.
  auto read = [](const fs::path& f) {
    std::ifstream in(f);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  EXPECT_EQ(read(dir / "out.log"), "");
  EXPECT_NE(read(dir / "nearmiss.log").find("HandleRewardedAdOpening event received\n"), std::string::npos);
  fs::remove_all(dir);
}

}  // namespace
