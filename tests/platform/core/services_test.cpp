// Engine services: external links, quality levels and the screen-sleep setting.
#include <gtest/gtest.h>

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

TEST(Services, QualityLevelsAreClampedToTheContentsNames) {
  Engine engine;  // no content: one level
  engine.setQualityLevel(3);
  EXPECT_EQ(engine.qualityLevel(), 0);
  EXPECT_EQ(engine.qualityLevelNames().size(), 1u);
}

}  // namespace
