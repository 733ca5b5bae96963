#include "run/run_text.h"

#include <cmath>
#include <cstdio>

namespace nm::run {

double roundHalfEven(double v) {
  const double r = std::round(v);  // halves away from zero
  if (std::abs(v - std::trunc(v)) == 0.5) return 2.0 * std::round(v / 2.0);
  return r;
}

std::string clockText(double seconds) {
  const long long ms = std::llround(seconds * 1000.0);
  const long long total = ms < 0 ? 0 : ms;
  const long long h = (total / 3600000) % 24, m = (total / 60000) % 60, s = (total / 1000) % 60, f = total % 1000;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld:%03lld", h, m, s, f);
  return buf;
}

std::string generalText(double value) {
  if (value == 0.0 || std::isnan(value)) return std::isnan(value) ? "NaN" : "0";
  char buf[64];
  // The C library's own "%G" with the "C" numeric conventions: the game never changes the locale.
  std::snprintf(buf, sizeof buf, "%.7G", value);
  std::string s = buf;
  if (s == "-0") return "0";
  return s;
}

std::string distanceText(float metres) {
  const double km = roundHalfEven(static_cast<double>(metres)) / 1000.0;
  // Divided as a float, as the heads-up display always has.
  return "Distance: " + generalText(static_cast<float>(km));
}

}  // namespace nm::run
