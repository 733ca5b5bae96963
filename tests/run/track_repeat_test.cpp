// The automation contract on the shipped track: the same seed and input give the same run, ads
// included (a rewarded ad loads in the run's own time and shows when the player restarts).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

nlohmann::json run(const fs::path& dir, const std::string& name) {
  const fs::path dump = dir / (name + ".json");
  const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 " + std::string(NEARMISS_BINARY) + " --content " +
                          NEARMISS_CONTENT_DIR + " --scene 1 --headless --frames 500 --autopilot --seed 9 --input " +
                          (dir / "input.json").string() + " --dump " + dump.string() + " --store " +
                          (dir / (name + ".db")).string() + " > " + (dir / (name + ".log")).string() + " 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(dump);
  return nlohmann::json::parse(in);
}

TEST(TrackOneRepeats, SameSeedAndInputGiveTheSameRunAdsIncluded) {
  const fs::path dir = fs::temp_directory_path() / ("nearmiss-repeat-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "input.json")
      << R"([{"frame": 300, "click": "Canvas/Hud/PauseButton"}, {"frame": 320, "click": "Canvas/PauseMenu/RestartButton"}])";
  const nlohmann::json a = run(dir, "a");
  const nlohmann::json b = run(dir, "b");
  EXPECT_EQ(a, b);
  bool adShown = false;
  for (auto& line : a["log"]) adShown = adShown || line == "HandleRewardedAdOpening event received";
  EXPECT_TRUE(adShown) << "the restart asked for the rewarded ad that the run had loaded";
  fs::remove_all(dir);
}

}  // namespace
