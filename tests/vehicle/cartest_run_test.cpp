// The car test scene of the game's content, run by the game binary as automation would: the car
// drives past the stand-in traffic car and through three stretches of road into a wall.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

TEST(CarTestScene, HeadlessRunShowsTheMoneyAndTheDamageInTheDump) {
  const fs::path dir = fs::temp_directory_path() / ("nearmiss-cartest-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "input.json") << R"([{"frame": 0, "axis": "Vertical", "value": 1.0}])";
  const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 " + std::string(NEARMISS_BINARY) + " --content " +
                          NEARMISS_CONTENT_DIR + " --scene cartest --headless --frames 900 --seed 1 --input " +
                          (dir / "input.json").string() + " --dump " + (dir / "dump.json").string() + " --store " +
                          (dir / "save.db").string() + " > " + (dir / "out.txt").string() + " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(dir / "dump.json");
  const nlohmann::json d = nlohmann::json::parse(in);
  const nlohmann::json* rules = nullptr;
  for (auto& o : d["objects"])
    if (o["path"] == "Car")
      for (auto& c : o["components"])
        if (c["type"] == "CarControl") rules = &c["fields"];
  ASSERT_TRUE(rules);
  // One near miss (+10) and two clean stretches (+50 each: the first stretch only arms it).
  EXPECT_EQ((*rules)["roundMoney"], 110);
  // The wall at the end of the road costs about the speed of the impact.
  const double hp = (*rules)["hitPoints"].get<double>();
  EXPECT_LT(hp, 1000 - 20);
  EXPECT_GT(hp, 1000 - 60);
  EXPECT_EQ((*rules)["isCrash"], true);
  EXPECT_EQ((*rules)["isAlife"], true);
  fs::remove_all(dir);
}

}  // namespace
