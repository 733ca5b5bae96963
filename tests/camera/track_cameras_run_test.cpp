// The first track with its camera rig, run by the game binary: C cycles chase, bumper and hood
// views, M shows the map and stands the game still.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Runs track 1 for `frames` frames with this input and answers the dump.
json runTrack(const std::string& name, const std::string& input, int frames) {
  // The process id and the test's name keep runs that happen at the same time out of each other's
  // files.
  const fs::path dir = fs::temp_directory_path() / ("nearmiss-trackcams-" + name + "-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The stream is a temporary, so the file is closed and written by the end of this statement,
  // before the game reads it.
  std::ofstream(dir / "input.json") << input;
  // Leak detection is off because a leak report at exit would turn the exit status into a failure.
  // The fixed seed and screen size keep the run repeatable.
  const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 " + std::string(NEARMISS_BINARY) + " --content " +
                          NEARMISS_CONTENT_DIR + " --scene 1 --headless --frames " + std::to_string(frames) +
                          " --seed 1 --width 1920 --height 1080 --input " + (dir / "input.json").string() +
                          " --dump " + (dir / "dump.json").string() + " --store " + (dir / "save.db").string() + " > " +
                          (dir / "out.txt").string() + " 2>&1";
  // EXPECT and not ASSERT: a fatal assertion cannot be used in a function that returns a value,
  // and the directory below still has to be removed.
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(dir / "dump.json");
  // With exceptions off, a missing or broken dump gives a discarded value, which the callers catch
  // with is_object().
  json d = json::parse(in, nullptr, false);
  fs::remove_all(dir);
  return d;
}

// Whether the Camera on each of these objects is enabled.
std::map<std::string, bool> cameras(const json& d) {
  std::map<std::string, bool> on;
  for (auto& o : d["objects"])
    for (auto& c : o["components"])
      if (c["type"] == "Camera") on[o["path"].get<std::string>()] = c["enabled"].get<bool>();
  return on;
}

const char* kChase = "MavikCamera";
const char* kBumper = "TrackCameras/BumperCamera";
// The hood's Camera sits on a child object, so its path goes one level deeper than the others.
const char* kHood = "TrackCameras/HoodCamera/View";
const char* kMap = "TrackCameras/MapCamera";

TEST(TrackCameras, CCyclesTheViewsAndMShowsTheMap) {
  // The two C presses go from chase to bumper to hood, then M opens the map. Each key is released
  // one frame after it goes down, so the second C counts as a new press.
  const json d = runTrack("cycle", R"([
    {"frame": 10, "key": "C", "down": true}, {"frame": 11, "key": "C", "down": false},
    {"frame": 14, "key": "C", "down": true}, {"frame": 15, "key": "C", "down": false},
    {"frame": 20, "key": "M", "down": true}, {"frame": 21, "key": "M", "down": false}])", 30);
  ASSERT_TRUE(d.is_object());
  auto on = cameras(d);
  EXPECT_FALSE(on[kChase]);
  EXPECT_FALSE(on[kBumper]);
  EXPECT_TRUE(on[kHood]);
  // The map is on together with the hood view; it is not one of the views C steps through.
  EXPECT_TRUE(on[kMap]);
  EXPECT_EQ(d["timeScale"], 0) << "the map stands the game still";
  for (auto& o : d["objects"]) {
    if (o["path"] != kMap) continue;
    for (auto& c : o["components"]) {
      if (c["type"] == "miniMapCameraControl") {
        EXPECT_EQ(c["fields"]["screenWidth"], 1920);
      }
    }
  }
}

TEST(TrackCameras, TheChaseViewComesBackAndTheCamerasRideWithTheCar) {
  // The third C press closes the circle back to the chase view. The throttle axis is set in frame
  // 0 and never released, so the car drives throughout.
  const json d = runTrack("back", R"([
    {"frame": 0, "axis": "Vertical", "value": 1.0},
    {"frame": 10, "key": "C", "down": true}, {"frame": 11, "key": "C", "down": false},
    {"frame": 14, "key": "C", "down": true}, {"frame": 15, "key": "C", "down": false},
    {"frame": 18, "key": "C", "down": true}, {"frame": 19, "key": "C", "down": false}])", 120);
  ASSERT_TRUE(d.is_object());
  auto on = cameras(d);
  EXPECT_TRUE(on[kChase]);
  EXPECT_FALSE(on[kBumper]);
  EXPECT_FALSE(on[kHood]);
  EXPECT_FALSE(on[kMap]);
  EXPECT_EQ(d["timeScale"], 1);
  double carZ = 0, bumperZ = 0, carY = 0, mapY = 0;
  for (auto& o : d["objects"]) {
    // A path without a slash is a root object, so tagged children are passed over. The comma joins
    // both assignments under the one condition.
    if (o["tag"] == "Car" && o["path"].get<std::string>().find('/') == std::string::npos) carZ = o["position"][2], carY = o["position"][1];
    if (o["path"] == kBumper) bumperZ = o["position"][2];
    if (o["path"] == kMap) mapY = o["position"][1];
  }
  // Compared with where the car ended, so a camera left behind at the start would fail.
  EXPECT_GT(bumperZ, carZ + 1.5) << "at the front of the car that drove off";
  EXPECT_NEAR(mapY - carY, 55, 1) << "the map hangs above the car, nearer than the fog";
}

}  // namespace
