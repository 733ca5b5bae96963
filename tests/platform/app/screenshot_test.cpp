// The whole picture path of the game binary: offscreen context, the retained UI, the ImGui
// renderer and the ad layer, written by --screenshot.
#include <gtest/gtest.h>

#include <filesystem>
#include <array>
#include <fstream>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace fs = std::filesystem;

namespace {

struct Picture {
  int w = 0, h = 0;
  std::vector<unsigned char> rgba;
  std::array<int, 3> at(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * w + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
};

bool shoot(const std::string& args, const fs::path& png, Picture& out) {
  // Mesa's software renderer keeps a little memory to the end of the process; that is not ours.
  const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=0 " + std::string(NEARMISS_BINARY) + " --headless --store " + (png.string() + ".db") +
                          " --screenshot " + png.string() + " " + args + " > " + png.string() + ".log 2>&1";
  if (std::system(cmd.c_str()) != 0) return false;
  int n = 0;
  unsigned char* p = stbi_load(png.string().c_str(), &out.w, &out.h, &n, 4);
  if (!p) return false;
  out.rgba.assign(p, p + static_cast<size_t>(out.w) * out.h * 4);
  stbi_image_free(p);
  return true;
}

fs::path tempPng(const std::string& name) {
  return fs::temp_directory_path() / ("nearmiss-shot-" + std::to_string(::getpid()) + "-" + name + ".png");
}

TEST(Screenshot, FixtureMenuShowsItsButtons) {
  const std::string fixtures = NEARMISS_TEST_FIXTURES;
  Picture pic;
  const fs::path png = tempPng("menu");
  ASSERT_TRUE(shoot("--content " + fixtures + "/ui --scene menu --frames 3 --width 1280 --height 720", png, pic));
  ASSERT_EQ(pic.w, 1280);
  ASSERT_EQ(pic.h, 720);
  // The Career button's face is blue and the Exit button's red (away from their labels).
  const auto career = pic.at(440, 250), exitButton = pic.at(440, 590);
  EXPECT_GT(career[2], career[0] + 60) << "blue";
  EXPECT_GT(exitButton[0], exitButton[2] + 60) << "red";
  fs::remove(png);
}

TEST(Screenshot, AnInterstitialCoversTheGame) {
  const std::string fixtures = NEARMISS_TEST_FIXTURES;
  const fs::path input = tempPng("inter-input").replace_extension(".json");
  std::ofstream(input) << R"([{"frame": 2, "button": "LoadInterstitial"}, {"frame": 20, "button": "ShowInterstitial"}])";
  Picture pic;
  const fs::path png = tempPng("inter");
  ASSERT_TRUE(shoot("--content " + fixtures + "/adsdk --scene showcase --frames 80 --dt 0.1 --input " + input.string(), png, pic));
  // Where the scene's blue buttons were, the ad's own picture is now.
  const auto where = pic.at(100, 690);
  EXPECT_FALSE(where[2] > where[0] + 60) << "no button shows through the ad";
  // Six seconds into the ad, its close button (a white cross) is up in the top right.
  const auto close = pic.at(1228, 52);
  EXPECT_GT(close[0] + close[1] + close[2], 600);
  fs::remove(png);
  fs::remove(input);
}

}  // namespace
