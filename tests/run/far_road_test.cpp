// A two-hour run takes the car beyond 300 km along z. Track "1" started 300 km out (its spawn
// point moved there, so the road, the car and the camera all stand where such a run would) must
// drive as it does at the origin: the same distance counted, the car on its wheels in its lane.
// Both runs go without traffic: among traffic the autopilot's run turns on the last bit of every
// position, so two places would never drive alike however exact each is.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr double kFar = 300000;  // metres

const json* findObject(const json& objects, const std::string& key, const std::string& value) {
  for (const json& o : objects) {
    if (o.value(key, "") == value) return &o;
    if (o.contains("children"))
      if (const json* f = findObject(o["children"], key, value)) return f;
  }
  return nullptr;
}

struct RunEnd {
  double distance = -1;
  double x = 0, y = 0, z = 0;
};

RunEnd run(const fs::path& dir, const fs::path& content, const std::string& name) {
  const fs::path dump = dir / (name + ".json");
  const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 " + std::string(NEARMISS_BINARY) + " --content " +
                          content.string() + " --scene 1 --headless --frames 1500 --autopilot --seed 3 --dump " +
                          dump.string() + " --store " + (dir / (name + ".db")).string() + " > " +
                          (dir / (name + ".log")).string() + " 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << name;
  RunEnd end;
  std::ifstream in(dump);
  const json d = json::parse(in, nullptr, false);
  if (d.is_discarded()) return end;
  // The distance as the heads-up display counts it: "Distance: <km>", to the metre.
  const json* hud = findObject(d["objects"], "path", "Canvas/Hud/Distance");
  const json* car = findObject(d["objects"], "tag", "Car");
  if (!hud || !car) return end;
  for (const json& c : (*hud)["components"])
    if (const std::string t = c["fields"].value("text", ""); t.rfind("Distance: ", 0) == 0)
      end.distance = std::stod(t.substr(10)) * 1000;
  end.x = (*car)["position"][0];
  end.y = (*car)["position"][1];
  end.z = (*car)["position"][2];
  return end;
}

TEST(FarRoad, ThreeHundredKilometresOutTheRunDrivesAndCountsAsAtTheOrigin) {
  const fs::path dir = fs::temp_directory_path() / ("nearmiss-far-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const fs::path far = dir / "content";
  fs::create_directories(dir);
  const fs::path home = dir / "home";
  fs::copy(NEARMISS_CONTENT_DIR, far, fs::copy_options::recursive);
  fs::copy(NEARMISS_CONTENT_DIR, home, fs::copy_options::recursive);
  for (const fs::path& root : {home, far})
    for (const auto& e : fs::directory_iterator(root / "Road")) {
      if (e.path().extension() != ".prefab") continue;
      json segment;
      {
        std::ifstream in(e.path());
        segment = json::parse(in);
      }
      for (json& c : segment["components"])
        if (c.value("type", "") == "partScript") c["fields"]["traffic"] = json::array();
      std::ofstream(e.path()) << segment.dump(1);
    }
  json scene;
  {
    std::ifstream in(far / "scenes" / "1.scene");
    scene = json::parse(in);
  }
  bool moved = false;
  for (json& o : scene["objects"])
    if (o.value("name", "") == "PlayerResp") {
      o["position"][2] = kFar;
      moved = true;
    }
  ASSERT_TRUE(moved) << "the track has no PlayerResp spawn point";
  std::ofstream(far / "scenes" / "1.scene") << scene.dump(1);

  const RunEnd atHome = run(dir, home, "home");
  const RunEnd away = run(dir, far, "away");
  ASSERT_GT(atHome.distance, 300) << "the autopilot drives off at the origin";
  EXPECT_NEAR(away.distance, atHome.distance, 0.02 * atHome.distance) << "distance counted alike";
  // Distance is the car's z from where it started: the same offset at both places.
  EXPECT_NEAR((away.z - kFar) - away.distance, atHome.z - atHome.distance, 1.0) << "the car is where its distance says";
  EXPECT_GT(away.y, -0.5) << "on the road, not through it";
  EXPECT_LT(away.y, 1.5) << "on its wheels";
  EXPECT_LT(std::abs(away.x), 7.5) << "in a lane";
  fs::remove_all(dir);
}

}  // namespace
