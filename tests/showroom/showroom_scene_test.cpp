// The showroom scene of the game's content, run by the game binary: it shows the car stored as
// chosen, and a press of "Car Paint Color" steps its paint to the next preset.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/store/store.h"

namespace fs = std::filesystem;

namespace {

TEST(ShowroomScene, ShowsTheStoredCarAndAPaintPressStepsItsPaint) {
  const fs::path dir = fs::temp_directory_path() / ("nearmiss-showroom-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  { nm::Store(( dir / "save.db").string()).setInt("carIndex", 1); }
  // The "Car Paint Color" button sits at (310, H - 40), 140 x 30, on a 1280 x 720 picture.
  std::ofstream(dir / "input.json") << R"([
    {"frame": 30, "mouse": [380, 695], "button": 0, "down": true},
    {"frame": 32, "mouse": [380, 695], "button": 0, "down": false}])";
  const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 " + std::string(NEARMISS_BINARY) + " --content " +
                          NEARMISS_CONTENT_DIR + " --scene showroom --headless --frames 150 --input " +
                          (dir / "input.json").string() + " --dump " + (dir / "dump.json").string() + " --store " +
                          (dir / "save.db").string() + " > " + (dir / "out.txt").string() + " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(dir / "dump.json");
  const nlohmann::json d = nlohmann::json::parse(in);
  const nlohmann::json* colors = nullptr;
  bool secondCar = false;
  for (auto& o : d["objects"])
    for (auto& c : o["components"]) {
      if (c["type"] == "ChangeColors") colors = &o;
      // car2Prefab's own paint material is the yellow one.
      if (c["type"] == "MeshRenderer" && o["path"] == "Car" && c["fields"]["materials"][0] == "Cars/Materials/car2Paint")
        secondCar = true;
    }
  EXPECT_TRUE(secondCar);
  ASSERT_TRUE(colors);
  const nlohmann::json fields = (*colors)["components"][1]["fields"];
  // The first preset is the car's own paint; the press went on to the second, and the paint got there.
  EXPECT_NEAR((*colors)["targetPaint"][0].get<double>(), fields["front2"][0].get<double>(), 1e-6);
  EXPECT_NEAR((*colors)["paint"][0].get<double>(), fields["front2"][0].get<double>(), 1e-3);
  EXPECT_NEAR(fields["front1"][0].get<double>(), 0.95, 1e-6);
  fs::remove_all(dir);
}

}  // namespace
