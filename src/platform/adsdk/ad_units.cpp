/*
 * Reads the ad unit file into AdUnits and looks units up by identifier. loadAdUnitsFile() parses
 * the text and hands it to parseAdUnits(), which goes through readUnit() down to the readers of
 * single values. An error text travels back up the same way, while the readers of objects supply
 * the path of the offending key, so the final message can name a place such as
 * /units/x/reward/amount. Reading stops at the first error.
 */
#include "platform/adsdk/ad_units.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace nm {

namespace {

using Json = nlohmann::json;

const char* typeName(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    // The library keeps signed, unsigned and floating-point numbers as separate types; all of them
    // land here.
    default: return "a number";
  }
}

std::string plain(double v) {
  char buf[32];
  // Whole numbers are written out in full: the limit 1e9 reads 1000000000, where %g would give
  // 1e+09. A value such as 0.5 goes through %g.
  std::snprintf(buf, sizeof buf, v == std::floor(v) && std::fabs(v) < 1e15 ? "%.0f" : "%g", v);
  return buf;
}

// Each reader answers an error text ("expected ..., got ..."), empty when fine.
std::string readNumber(const Json& j, double lo, double hi, double& out) {
  if (!j.is_number()) return std::string("expected a number, got ") + typeName(j);
  const double v = j.get<double>();
  // Written as a negated range test so that a NaN, which fails both comparisons, is refused too.
  if (!(v >= lo && v <= hi))
    return "expected a number from " + plain(lo) + " to " + plain(hi) + ", got " + j.dump();
  out = v;
  return {};
}

std::string readString(const Json& j, std::string& out) {
  if (!j.is_string()) return std::string("expected a string, got ") + typeName(j);
  out = j.get<std::string>();
  return {};
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string readColour(const Json& j, uint32_t& out) {
  std::string s;
  // The type test comes first because get() throws on anything but a string. Length 7 is # with
  // six digits, 9 is # with eight.
  if (!j.is_string() || ((s = j.get<std::string>()).size() != 7 && s.size() != 9) || s[0] != '#')
    return "expected a colour \"#rrggbb\" or \"#rrggbbaa\", got " + j.dump();
  uint8_t c[4] = {0, 0, 0, 255};
  // Each step reads the two digits after position i. "#ff8000" has pairs at 1, 3 and 5, giving
  // 255, 128 and 0; c[3] keeps its 255, so a colour without alpha is opaque.
  for (size_t i = 0; i + 1 < s.size(); i += 2) {
    const int hi = hexDigit(s[i + 1]), lo = hexDigit(s[i + 2]);
    if (hi < 0 || lo < 0) return "expected a colour \"#rrggbb\" or \"#rrggbbaa\", got " + j.dump();
    c[i / 2] = static_cast<uint8_t>(hi * 16 + lo);
  }
  // Red goes in the lowest byte and alpha in the highest: "#ff8000" becomes 0xff0080ff. The
  // operands are widened first, as shifting a promoted byte by 24 could overflow a signed int.
  out = uint32_t{c[0]} | uint32_t{c[1]} << 8 | uint32_t{c[2]} << 16 | uint32_t{c[3]} << 24;
  return {};
}

// The names are gathered during the search, so when nothing matches the message can list them all.
// A value that is not a string matches nothing and gets the same message.
template <class T>
std::string readChoice(const Json& j, std::initializer_list<std::pair<const char*, T>> choices, T& out) {
  std::string names;
  for (const auto& [name, value] : choices) {
    if (j.is_string() && j.get<std::string>() == name) {
      out = value;
      return {};
    }
    names += std::string(names.empty() ? "" : ", ") + "\"" + name + "\"";
  }
  return "expected one of " + names + ", got " + j.dump();
}

// `path` is set before each value is read, so on an error it still names the key; it is cleared
// once every key has passed. Keys left out keep what `c` held, and after an error `c` may be
// partly filled.
std::string readCreative(const Json& j, AdCreative& c, std::string& path) {
  if (!j.is_object()) return std::string("expected an object, got ") + typeName(j);
  for (const auto& [key, v] : j.items()) {
    path = "/" + key;
    std::string e;
    if (key == "kind")
      e = readChoice<AdCreative::Kind>(v, {{"car", AdCreative::Kind::Car}, {"track", AdCreative::Kind::Track}}, c.kind);
    else if (key == "headline") e = readString(v, c.headline);
    else if (key == "tagline") e = readString(v, c.tagline);
    else if (key == "callToAction") e = readString(v, c.callToAction);
    else if (key == "paint") e = readColour(v, c.paint);
    else if (key == "trim") e = readColour(v, c.trim);
    else if (key == "skyTop") e = readColour(v, c.skyTop);
    else if (key == "skyBottom") e = readColour(v, c.skyBottom);
    else if (key == "body")
      e = readChoice<CarBody>(v, {{"coupe", CarBody::Coupe}, {"sedan", CarBody::Sedan}, {"pickup", CarBody::Pickup}},
                              c.body);
    else e = "unknown key (expected kind, headline, tagline, callToAction, paint, trim, skyTop, skyBottom, body)";
    if (!e.empty()) return e;
  }
  path.clear();
  return {};
}

std::string readReward(const Json& j, AdReward& r, std::string& path) {
  if (!j.is_object()) return std::string("expected an object, got ") + typeName(j);
  for (const auto& [key, v] : j.items()) {
    path = "/" + key;
    std::string e;
    if (key == "type") e = readString(v, r.type);
    else if (key == "amount") e = readNumber(v, 0, 1e9, r.amount);
    else e = "unknown key (expected type, amount)";
    if (!e.empty()) return e;
  }
  path.clear();
  return {};
}

std::string readUnit(const Json& j, AdUnit& u, std::string& path) {
  if (!j.is_object()) return std::string("expected an object, got ") + typeName(j);
  // The one key a unit must have. The loop below sees only the keys present, so its absence is
  // caught here, with `path` still empty: the message then points at the unit itself.
  if (!j.contains("format")) return "missing \"format\" (\"interstitial\" or \"rewarded\")";
  for (const auto& [key, v] : j.items()) {
    path = "/" + key;
    std::string inner, e;
    if (key == "format")
      e = readChoice<AdFormat>(v, {{"interstitial", AdFormat::Interstitial}, {"rewarded", AdFormat::Rewarded}}, u.format);
    else if (key == "fillRate") e = readNumber(v, 0, 1, u.fillRate);
    else if (key == "latency") e = readNumber(v, 0, 60, u.latencySeconds);
    else if (key == "showError") e = readString(v, u.showError);
    else if (key == "reward") e = readReward(v, u.reward, inner);
    else if (key == "creative") e = readCreative(v, u.creative, inner);
    else e = "unknown key (expected format, fillRate, latency, showError, reward, creative)";
    // `inner` is empty except for an error inside reward or creative. A bad amount makes "/reward"
    // into "/reward/amount"; it is joined before the return so that the caller gets the full path.
    path += inner;
    if (!e.empty()) return e;
  }
  path.clear();
  return {};
}

}  // namespace

// The answer points into `units` and lasts no longer than this AdUnits. The network's copy is
// const, so a unit found there can stay on screen for the whole show.
const AdUnit* AdUnits::find(std::string_view id) const {
  auto it = units.find(id);
  return it == units.end() ? nullptr : &it->second;
}

bool parseAdUnits(const Json& j, const std::string& where, AdUnits& out, std::string& error) {
  AdUnits result;
  auto fail = [&](const std::string& path, const std::string& what) {
    error = where + ": " + (path.empty() ? "/" : path) + ": " + what;
    return false;
  };
  if (!j.is_object()) return fail("", std::string("expected an object, got ") + typeName(j));
  for (const auto& [key, v] : j.items()) {
    if (key == "seed") {
      // Negative numbers and fractions are refused by type, even 1.0. The range is tested in 64
      // bits because a direct read as 32 bits would turn 4294967296 into 0.
      if (!v.is_number_unsigned() || v.get<uint64_t>() > 0xffffffffu)
        return fail("/seed", "expected a whole number from 0 to 4294967295, got " + v.dump());
      result.seed = v.get<uint32_t>();
    } else if (key == "units") {
      if (!v.is_object()) return fail("/units", std::string("expected an object, got ") + typeName(v));
      for (const auto& [id, unitJson] : v.items()) {
        if (id.empty()) return fail("/units", "an ad unit identifier is empty");
        AdUnit unit;
        unit.id = id;
        std::string path;
        if (std::string e = readUnit(unitJson, unit, path); !e.empty()) return fail("/units/" + id + path, e);
        result.units.emplace(id, std::move(unit));
      }
    } else {
      return fail("/" + key, "unknown key (expected seed, units)");
    }
  }
  // Assigned only after everything has passed, so a failed read leaves `out` as it was.
  out = std::move(result);
  return true;
}

bool loadAdUnitsFile(const std::string& file, AdUnits& out, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file + ": cannot open the ad unit file";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  Json j;
  // parse_error derives from exception, so its handler has to come first or the general one would
  // take syntax errors as well.
  try {
    j = Json::parse(text.str());
  } catch (const Json::parse_error& e) {
    // Read once at start-up, never per frame: the parser's message names the line and column.
    error = file + ": not valid JSON: " + e.what();
    return false;
  } catch (const Json::exception& e) {
    // A number past a double's range ("1e400") is not a syntax error but still no ad unit file.
    std::string what = e.what();
    // The library's messages begin with a bracketed tag. Only the text after it is kept, the 2
    // skipping the bracket and the space; without a tag the whole message is used.
    const size_t close = what.find("] ");
    error = file + ": not valid JSON: " + (close != std::string::npos ? what.substr(close + 2) : what);
    return false;
  }
  return parseAdUnits(j, file, out, error);
}

}  // namespace nm
