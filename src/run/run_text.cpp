/*
 * Turns run times, numbers and distances into text. The format functions write through snprintf
 * into a caller's buffer, and each length they report is cut by fitted to what the buffer really
 * holds. The string functions wrap them with stack buffers.
 */
#include "run/run_text.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace nm::run {

namespace {
// snprintf answers the length the whole text would need, or a negative value on error. A
// 12-character text written into a size of 8 therefore counts as 7, the characters stored before
// the terminator.
size_t fitted(int written, size_t size) {
  if (written < 0 || size == 0) return 0;
  return static_cast<size_t>(written) < size ? static_cast<size_t>(written) : size - 1;
}
}  // namespace

double roundHalfEven(double v) {
  const double r = std::round(v);  // halves away from zero
  // An exact half is halved, rounded and doubled, which can only give an even number: 2.5 becomes
  // 2 * round(1.25) = 2.
  if (std::abs(v - std::trunc(v)) == 0.5) return 2.0 * std::round(v / 2.0);
  return r;
}

size_t formatClock(double seconds, char* out, size_t size) {
  const long long ms = std::llround(seconds * 1000.0);
  const long long total = ms < 0 ? 0 : ms;
  const long long h = (total / 3600000) % 24, m = (total / 60000) % 60, s = (total / 1000) % 60, f = total % 1000;
  return fitted(std::snprintf(out, size, "%02lld:%02lld:%02lld:%03lld", h, m, s, f), size);
}

size_t formatGeneral(double value, char* out, size_t size) {
  if (size == 0) return 0;
  if (value == 0.0 || std::isnan(value)) {
    return fitted(std::snprintf(out, size, "%s", std::isnan(value) ? "NaN" : "0"), size);
  }
  // The C library's own "%G" with the "C" numeric conventions: the game never changes the locale.
  const size_t n = fitted(std::snprintf(out, size, "%.7G", value), size);
  if (n == 2 && std::strncmp(out, "-0", 2) == 0) return fitted(std::snprintf(out, size, "0"), size);
  return n;
}

size_t formatDistance(float metres, char* out, size_t size) {
  const double km = roundHalfEven(static_cast<double>(metres)) / 1000.0;
  // With a non-zero size, head is at most size - 1, so the number still has room for its
  // terminator.
  const size_t head = fitted(std::snprintf(out, size, "Distance: "), size);
  // Divided as a float, as the heads-up display always has.
  return head + formatGeneral(static_cast<float>(km), out + head, size - head);
}

std::string clockText(double seconds) {
  char buf[32];
  return std::string(buf, formatClock(seconds, buf, sizeof buf));
}

std::string generalText(double value) {
  char buf[64];
  return std::string(buf, formatGeneral(value, buf, sizeof buf));
}

std::string distanceText(float metres) {
  char buf[80];
  return std::string(buf, formatDistance(metres, buf, sizeof buf));
}

}  // namespace nm::run
