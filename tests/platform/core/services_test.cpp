// Engine services: external links, quality levels and the screen-sleep setting.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/core/engine.h"
#include "platform/core/log.h"

using namespace nm;

namespace {

TEST(Services, OnlyHttpAndHttpsLinksReachTheSystem) {
  struct Case {
    const char* url;
    bool opened;
  } cases[] = {
      {"https://example.org/nearmiss", true},
      {"HTTP://example.org", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://", false},
      {"https:///path", false},
      {"https://example.org/a b", false},          // a space could start another argument
      {"https://example.org/\n--evil", false},     // so could a line break
      {"mailto:someone@example.org", false},
      {"", false},
  };
  Engine engine;
  std::vector<std::string> handed;
  engine.setLinkOpener([&](const std::string& u) {
    handed.push_back(u);
    return true;
  });
  setLogToStderr(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    clearLog();
    handed.clear();
    EXPECT_EQ(engine.openExternalLink(c.url), c.opened);
    EXPECT_EQ(handed.size(), c.opened ? 1u : 0u);
    ASSERT_EQ(logLines().size(), 1u) << "every attempt is logged once";
    if (!c.opened) {
      EXPECT_NE(logLines()[0].find("Refused"), std::string::npos);
    }
  }
  setLogToStderr(true);
}

// The system's opener is a child process: once it has exited, nothing of it stays behind.
TEST(Services, OpenedLinksLeaveNoZombieProcess) {
  namespace fs = std::filesystem;
  const fs::path bin = fs::temp_directory_path() / ("nearmiss-opener-" + std::to_string(::getpid()));
  fs::create_directories(bin);
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\nexit 0\n";
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
  setLogToStderr(false);
  {
    Engine engine;
    EXPECT_TRUE(engine.openExternalLink("https://example.org/nearmiss"));
  }
  setLogToStderr(true);
  setenv("PATH", oldPath.c_str(), 1);
  // Children of this process in any state: the opener, running or a zombie.
  auto children = [] {
    int n = 0;
    for (const auto& e : fs::directory_iterator("/proc")) {
      std::ifstream in(e.path() / "stat");
      std::string stat;
      if (!std::getline(in, stat)) continue;
      // pid (name) state ppid ...
      const size_t close = stat.rfind(')');
      if (close == std::string::npos) continue;
      char state = 0;
      long ppid = 0;
      std::istringstream rest(stat.substr(close + 2));
      rest >> state >> ppid;
      n += ppid == ::getpid();
    }
    return n;
  };
  int left = children();
  for (int i = 0; i < 100 && left > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    left = children();
  }
  EXPECT_EQ(left, 0) << "the opener stays behind as a zombie";
  fs::remove_all(bin);
}

TEST(Services, QualityLevelsAreClampedToTheContentsNames) {
  Engine engine;  // no content: one level
  engine.setQualityLevel(3);
  EXPECT_EQ(engine.qualityLevel(), 0);
  EXPECT_EQ(engine.qualityLevelNames().size(), 1u);
}

}  // namespace
