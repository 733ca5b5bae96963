/*
 * Checks the run's text helpers against tables of inputs and exact strings, without an engine or a
 * scene, so a failure here lies in the formatting alone.
 */
#include <gtest/gtest.h>

#include "run/run_text.h"

using namespace nm::run;

namespace {

// Rounding to whole milliseconds has to come before the split into fields: 59.9996 s is 60000 ms
// and carries into the minute.
TEST(RunText, Clock) {
  struct Case {
    double seconds;
    const char* text;
  } cases[] = {
      {65.23, "00:01:05:230"},   {3725.5, "01:02:05:500"}, {0.05, "00:00:00:050"},
      {0.0, "00:00:00:000"},     {0.0005, "00:00:00:001"},  // half a millisecond rounds away from zero
      {59.9996, "00:01:00:000"}, {86400 + 61.0, "00:01:01:000"},  // hours wrap at 24
  };
  for (const Case& c : cases) EXPECT_EQ(clockText(c.seconds), c.text) << c.seconds;
}

// A small negative such as -0.4 rounds to zero and must lose its sign.
TEST(RunText, DistanceRoundsHalvesToEven) {
  struct Case {
    float metres;
    const char* text;
  } cases[] = {
      {1234.0f, "Distance: 1.234"}, {1200.0f, "Distance: 1.2"},    {0.0f, "Distance: 0"},
      {2.5f, "Distance: 0.002"},    {3.5f, "Distance: 0.004"},     {1234.5f, "Distance: 1.234"},
      {1235.5f, "Distance: 1.236"}, {-3.4f, "Distance: -0.003"},   {-0.4f, "Distance: 0"},
      {-2.5f, "Distance: -0.002"},  {10000.5f, "Distance: 10"},    {123456.7f, "Distance: 123.457"},
  };
  for (const Case& c : cases) EXPECT_EQ(distanceText(c.metres), c.text) << c.metres;
}

// Seven significant digits are kept: 1234567 stays plain, while 12345678 is rounded and takes an
// exponent.
TEST(RunText, GeneralFloatForm) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {
      {60, "60"},          {1234.567, "1234.567"}, {-0.0, "0"},       {0.1, "0.1"},
      {12345678, "1.234568E+07"}, {0.00001, "1E-05"}, {-42.5, "-42.5"}, {1234567, "1234567"},
  };
  for (const Case& c : cases) EXPECT_EQ(generalText(c.v), c.text) << c.v;
}

}  // namespace
