/*
 * Checks how ad units and the project's ad settings are read from JSON, and what is said when they
 * are wrong. The unit readers return false and fill in `error`, while readAdSystemOptions returns
 * its message, with an empty string for success. Messages name the source, the path of the
 * offending value and what was expected there, and the tests compare that text, so rewording a
 * message means changing them too. File tests find their folders through macros that must be
 * string literals, as they are joined to the rest of the path at compile time.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/adsdk/ad_system.h"
#include "platform/adsdk/ad_units.h"

using namespace nm;
using Json = nlohmann::json;

namespace {
// Starts with one unit already in the set, so that a failed parse can be seen to leave it as it
// was.
AdUnits oneUnit() {
  AdUnits u;
  u.units.emplace("kept", AdUnit{});
  return u;
}
}  // namespace

TEST(AdUnits, ReadsEveryFieldOfAUnit) {
  const Json j = Json::parse(R"({"seed": 9, "units": {"r1": {
      "format": "rewarded", "fillRate": 0.25, "latency": 1.5, "showError": "broken creative",
      "reward": {"type": "gems", "amount": 3},
      "creative": {"kind": "track", "headline": "H", "tagline": "T", "callToAction": "GO",
                   "paint": "#ff0080", "trim": "#01020380", "skyTop": "#000000", "skyBottom": "#ffffff",
                   "body": "pickup"}}}})");
  AdUnits units;
  std::string error;
  ASSERT_TRUE(parseAdUnits(j, "units.json", units, error)) << error;
  EXPECT_EQ(units.seed, 9u);
  const AdUnit* u = units.find("r1");
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->format, AdFormat::Rewarded);
  EXPECT_DOUBLE_EQ(u->fillRate, 0.25);
  EXPECT_DOUBLE_EQ(u->latencySeconds, 1.5);
  EXPECT_EQ(u->showError, "broken creative");
  EXPECT_EQ(u->reward.type, "gems");
  EXPECT_DOUBLE_EQ(u->reward.amount, 3);
  EXPECT_EQ(u->creative.kind, AdCreative::Kind::Track);
  EXPECT_EQ(u->creative.body, CarBody::Pickup);
  // "#ff0080" has red ff, green 00 and blue 80. With no alpha given it is opaque, which packs to
  // ff 80 00 ff from the high byte down.
  EXPECT_EQ(u->creative.paint, 0xff8000ffu) << "packed as 0xAABBGGRR";
  // Eight digits carry their own alpha: 01, 02, 03 and 80 pack in reverse as 80 03 02 01.
  EXPECT_EQ(u->creative.trim, 0x80030201u);
  EXPECT_EQ(units.find("nope"), nullptr);
}

TEST(AdUnits, BadContentGetsOneMessageNamingFileAndPath) {
  struct Case {
    const char* json;
    const char* expected;
  };
  // Each text is valid JSON with one fault in its content, so the parse succeeds and parseAdUnits
  // has to find the fault. Faults of syntax are covered by the file test.
  const Case cases[] = {
      {R"([])", "units.json: /: expected an object, got an array"},
      {R"({"unitz": {}})", "units.json: /unitz: unknown key"},
      {R"({"units": {"a": {}}})", "units.json: /units/a: missing \"format\""},
      {R"({"units": {"a": {"format": "banner"}}})", "units.json: /units/a/format: expected one of \"interstitial\", \"rewarded\", got \"banner\""},
      {R"({"units": {"a": {"format": "rewarded", "fillRate": 1.5}}})", "units.json: /units/a/fillRate: expected a number from 0 to 1, got 1.5"},
      {R"({"units": {"a": {"format": "rewarded", "latency": "fast"}}})", "units.json: /units/a/latency: expected a number, got a string"},
      {R"({"units": {"a": {"format": "rewarded", "creative": {"paint": "red"}}}})", "units.json: /units/a/creative/paint: expected a colour"},
      {R"({"units": {"a": {"format": "rewarded", "creative": {"paint": "#12345g"}}}})", "units.json: /units/a/creative/paint: expected a colour"},
      {R"({"units": {"a": {"format": "rewarded", "reward": {"amount": -1}}}})", "units.json: /units/a/reward/amount: expected a number from 0"},
      {R"({"units": {"a": {"format": "rewarded", "creative": {"colour": 1}}}})", "units.json: /units/a/creative/colour: unknown key"},
      {R"({"seed": -3})", "units.json: /seed: expected a whole number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    AdUnits units = oneUnit();
    std::string error;
    EXPECT_FALSE(parseAdUnits(Json::parse(c.json), "units.json", units, error));
    // rfind with position 0 finds the text only at the very start, so `expected` may be just the
    // beginning of the message.
    EXPECT_EQ(error.rfind(c.expected, 0), 0u) << error;
    // Most cases describe a unit "a". Had it been added before the fault was found, there would be
    // two units.
    EXPECT_EQ(units.units.size(), 1u) << "nothing changes on error";
  }
}

TEST(AdUnits, FileErrorsNameTheFile) {
  AdUnits units;
  std::string error;
  EXPECT_FALSE(loadAdUnitsFile(NEARMISS_TEST_FIXTURES "/adsdk/missing.json", units, error));
  EXPECT_NE(error.find("missing.json: cannot open"), std::string::npos) << error;
  EXPECT_FALSE(loadAdUnitsFile(NEARMISS_TEST_FIXTURES "/adsdk/bad_syntax.json", units, error));
  EXPECT_NE(error.find("bad_syntax.json: not valid JSON"), std::string::npos) << error;
  EXPECT_NE(error.find("line 3"), std::string::npos) << error;
  EXPECT_FALSE(loadAdUnitsFile(NEARMISS_TEST_FIXTURES "/adsdk/huge_number.json", units, error));
  // The syntax is fine here, but 1e400 is beyond the range of a double. The JSON library throws a
  // different exception for this than for bad syntax, and both must end up as a message.
  EXPECT_NE(error.find("huge_number.json: not valid JSON: number overflow parsing '1e400'"), std::string::npos) << error;
}

// Reads the content the game itself uses, so an edit there that breaks the format, leaves a
// headline empty or removes the last unit of either format fails here.
TEST(AdUnits, TheGamesOwnUnitsLoad) {
  AdUnits units;
  std::string error;
  ASSERT_TRUE(loadAdUnitsFile(NEARMISS_CONTENT_DIR "/ads/ad_units.json", units, error)) << error;
  int interstitials = 0, rewarded = 0;
  for (const auto& [id, u] : units.units) {
    (u.format == AdFormat::Rewarded ? rewarded : interstitials)++;
    EXPECT_FALSE(u.creative.headline.empty()) << id;
  }
  EXPECT_GE(interstitials, 1);
  EXPECT_GE(rewarded, 1);
}

TEST(AdSystemOptions, ReadsProjectSettingsAndRejectsBadOnes) {
  AdSystemOptions o;
  // The units path is relative to the content folder given as third argument: "x/u.json" under
  // "/c" becomes "/c/x/u.json".
  EXPECT_EQ(readAdSystemOptions(Json::parse(R"({"enabled": false, "fillAtOnce": true, "units": "x/u.json"})"),
                                "project.json: /settings/ads", "/c", o),
            "");
  EXPECT_FALSE(o.network.enabled);
  EXPECT_TRUE(o.network.fillAtOnce);
  EXPECT_EQ(o.unitsFile, "/c/x/u.json");
  // A null value stands for settings that are absent. `o` still holds the values read above, so
  // this also shows that reading starts again from the defaults and does not keep old ones.
  EXPECT_EQ(readAdSystemOptions(nullptr, "w", "/c", o), "");
  EXPECT_TRUE(o.network.enabled);
  EXPECT_EQ(o.unitsFile, "/c/ads/ad_units.json");
  EXPECT_EQ(readAdSystemOptions(Json::parse(R"({"enabled": 1})"), "project.json: /settings/ads", "/c", o),
            "project.json: /settings/ads/enabled: expected true or false, got 1");
  EXPECT_EQ(readAdSystemOptions(Json::parse(R"({"banner": true})"), "w", "/c", o),
            "w/banner: unknown key (expected enabled, fillAtOnce, units)");
}
