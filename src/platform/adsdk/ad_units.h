#pragma once
// The ad units of the local ad network, read from content (ads/ad_units.json):
//
//   {"seed": 7,                                   fill draws are repeatable (optional)
//    "units": {
//      "kestro-interstitial-1": {
//        "format": "interstitial",                "interstitial" or "rewarded"
//        "fillRate": 0.8,                         0..1: the share of loads that fill (default 1)
//        "latency": 0.6,                          seconds from load to loaded or no-fill (default 0.5)
//        "showError": "Creative failed",          optional: every show fails with this message
//        "reward": {"type": "coins", "amount": 50},    rewarded only (default "coins", 1)
//        "creative": {
//          "kind": "car" or "track",
//          "headline": "KESTRO GT-R", "tagline": "...", "callToAction": "DRIVE IT NOW",
//          "paint": "#d01c22", "trim": "#15161a",       car colours
//          "skyTop": "#0c1633", "skyBottom": "#ff8a3c", backdrop
//          "body": "coupe" | "sedan" | "pickup"}}}}
// Colours are "#rrggbb" or "#rrggbbaa". Unknown keys are errors, so a typing slip is caught.
#include <cstdint>
#include <map>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/adsdk/ad_types.h"

namespace nm {

enum class CarBody { Coupe, Sedan, Pickup };

struct AdCreative {
  enum class Kind { Car, Track };
  Kind kind = Kind::Car;
  std::string headline = "NEARMISS";
  std::string tagline;
  std::string callToAction = "PLAY NOW";
  uint32_t paint = 0xff2a1cd0;      // colours as ImGui packs them: 0xAABBGGRR
  uint32_t trim = 0xff1a1615;
  uint32_t skyTop = 0xff33160c;
  uint32_t skyBottom = 0xff3c8aff;
  CarBody body = CarBody::Coupe;
};

struct AdUnit {
  std::string id;
  AdFormat format = AdFormat::Interstitial;
  double fillRate = 1.0;
  double latencySeconds = 0.5;
  std::string showError;  // empty: shows work
  AdReward reward{"coins", 1};
  AdCreative creative;
};

struct AdUnits {
  uint32_t seed = 1;
  std::map<std::string, AdUnit, std::less<>> units;

  const AdUnit* find(std::string_view id) const;
};

// Reads the units from parsed JSON. `where` names the source in messages ("ads/ad_units.json").
// On a problem answers false with one message naming the file, the JSON path and what is wrong.
bool parseAdUnits(const nlohmann::json& j, const std::string& where, AdUnits& out, std::string& error);
bool loadAdUnitsFile(const std::string& file, AdUnits& out, std::string& error);

}  // namespace nm
