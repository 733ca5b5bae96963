// Track "1" as shipped, run by the game binary with the autopilot: traffic stands on the road,
// wakes ahead of the camera, sleeps behind it, and passing it close pays.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

TEST(TrackOneTraffic, NearMissesPayOnAHeadlessRun) {
  const fs::path dir = fs::temp_directory_path() / ("nearmiss-traffic-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 " + std::string(NEARMISS_BINARY) + " --content " +
                          NEARMISS_CONTENT_DIR + " --scene 1 --headless --frames 900 --seed 2 --autopilot --dump " +
                          (dir / "dump.json").string() + " --store " + (dir / "save.db").string() + " > " +
                          (dir / "out.txt").string() + " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(dir / "dump.json");
  const nlohmann::json d = nlohmann::json::parse(in);
  const nlohmann::json* rules = nullptr;
  int cars = 0, physicsCars = 0, onRoadAwake = 0, asleep = 0;
  for (auto& o : d["objects"])
    for (auto& c : o["components"]) {
      if (c["type"] == "CarControl") rules = &c["fields"];
      if (c["type"] == "carBotScript" || c["type"] == "carBotScriptWOPhys") {
        ++cars;
        physicsCars += c["type"] == "carBotScript";
        const bool onRoad = o["position"][1].get<double>() > -10;
        if (onRoad && o["active"] == true) ++onRoadAwake;
        if (o["active"] == false) ++asleep;
      }
    }
  ASSERT_TRUE(rules);
  // Rewards are +10 a near miss and +50 a clean stretch: anything else holds a near miss.
  const int money = (*rules)["roundMoney"].get<int>();
  EXPECT_GT(money, 0);
  EXPECT_NE(money % 50, 0) << money;
  EXPECT_GE(cars, 20);
  EXPECT_GT(physicsCars, 0);
  EXPECT_GT(onRoadAwake, 3);
  EXPECT_GT(asleep, 0);  // passed and left behind the camera
  EXPECT_EQ((*rules)["isAlife"], true);
  fs::remove_all(dir);
}

}  // namespace
