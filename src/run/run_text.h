#pragma once
// The heads-up and game-over texts of a run.
#include <cstddef>
#include <string>

namespace nm::run {

// "HH:MM:SS:mmm" of a run time in seconds: the time rounded to whole milliseconds (halves away
// from zero), hours wrapped at 24. 65.23 s gives "00:01:05:230".
std::string clockText(double seconds);

// The general float text form: like C's "%.7G" (at most seven significant digits, no trailing
// zeros, an exponent for very large or small values) with "." as decimal point and never "-0".
std::string generalText(double value);

// "Distance: " and the distance in kilometres: the metres rounded to whole metres with halves to
// the even neighbour, then divided by 1000. 1234 m gives "Distance: 1.234".
std::string distanceText(float metres);

// The same texts written into a caller's buffer (per-frame code keeps its strings' storage):
// each answers the length written, without the terminating zero, cut to fit `size`.
size_t formatClock(double seconds, char* out, size_t size);
size_t formatGeneral(double value, char* out, size_t size);
size_t formatDistance(float metres, char* out, size_t size);

// Rounds to the nearest whole number, halves to the even neighbour (2.5 gives 2, 3.5 gives 4).
double roundHalfEven(double v);

}  // namespace nm::run
