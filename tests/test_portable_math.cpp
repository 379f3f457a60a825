// The stand-in's own trigonometry: close to the true values everywhere a scene needs, with
// the C library's results at the special points.
#include <cmath>
#include <limits>
#include <numbers>
#include <random>

#include <gtest/gtest.h>

#include "portable_math/portable_math.h"

namespace {

namespace pm = pmath;

// The error in units of the last place of the reference value.
double ulps(double value, long double reference) {
  const double r = static_cast<double>(reference);
  // The gap from |r| up to the next double is the unit: 2^-52 for r = 1.0, and the same for -1.0.
  const double ulp =
      std::nextafter(std::fabs(r), std::numeric_limits<double>::infinity()) - std::fabs(r);
  // The subtraction is done in long double, so where that type is wider than double even a
  // correctly rounded value can show a fraction of a unit.
  return static_cast<double>(std::fabs(static_cast<long double>(value) - reference) / ulp);
}

TEST(PortableMath, WithinAFewUlpsOfTheTrueValues) {
  // The seed is fixed so that a failure can be repeated; adding or moving a draw in the loop
  // changes the samples after it.
  std::mt19937_64 random(20261218);
  // 1080 degrees is three full turns, so sine and cosine are also tried well outside their first
  // period.
  std::uniform_real_distribution<double> degrees(-1080.0, 1080.0), unit(-1.0, 1.0),
      coordinate(-100.0, 100.0);
  double worstSin = 0, worstCos = 0, worstAtan2 = 0, worstAsin = 0;
  for (int i = 0; i < 200000; ++i) {
    const double x = degrees(random) * (std::numbers::pi / 180.0);
    const double s = unit(random), a = coordinate(random), b = coordinate(random);
    // Near multiples of pi/2 the value is tiny; measure against the larger of it and 2^-30.
    if (std::fabs(std::sin(x)) > 0x1p-30)
      worstSin = std::max(worstSin, ulps(pm::sin(x), sinl(x)));
    if (std::fabs(std::cos(x)) > 0x1p-30)
      worstCos = std::max(worstCos, ulps(pm::cos(x), cosl(x)));
    worstAtan2 = std::max(worstAtan2, ulps(pm::atan2(a, b), atan2l(a, b)));
    worstAsin = std::max(worstAsin, ulps(pm::asin(s), asinl(s)));
  }
  EXPECT_LT(worstSin, 2.0);
  EXPECT_LT(worstCos, 2.0);
  EXPECT_LT(worstAtan2, 6.0);
  EXPECT_LT(worstAsin, 6.0);
}

TEST(PortableMath, SpecialPoints) {
  const double pi = std::numbers::pi;
  EXPECT_EQ(pm::sin(0.0), 0.0);
  EXPECT_TRUE(std::signbit(pm::sin(-0.0)));
  EXPECT_EQ(pm::cos(0.0), 1.0);
  EXPECT_EQ(pm::sin(pi / 2), 1.0);
  EXPECT_EQ(pm::sin(-pi / 2), -1.0);
  EXPECT_EQ(pm::cos(pi), -1.0);
  // The double pi / 2 falls short of the true value by about 6.1e-17, and the cosine there is that
  // remainder, not zero.
  EXPECT_NEAR(pm::cos(pi / 2), 6.123233995736766e-17, 1e-30);
  EXPECT_EQ(pm::sin(pi / 6), std::sin(pi / 6));
  EXPECT_TRUE(std::isnan(pm::sin(std::numeric_limits<double>::infinity())));

  EXPECT_EQ(pm::asin(1.0), pi / 2);
  EXPECT_EQ(pm::asin(-1.0), -pi / 2);
  EXPECT_EQ(pm::asin(0.0), 0.0);
  EXPECT_TRUE(std::isnan(pm::asin(1.0000001)));

  struct Case {
    double y, x, expected;
  };
  // With x negative, or -0.0, the sign of a zero y picks the result: {0.0, -1.0} gives pi and
  // {-0.0, -1.0} gives -pi.
  const Case cases[] = {
      {0.0, 1.0, 0.0},
      {1.0, 0.0, pi / 2},
      {-1.0, 0.0, -pi / 2},
      {0.0, -1.0, pi},
      {-0.0, -1.0, -pi},
      {1.0, 1.0, pi / 4},
      {1.0, -1.0, 3 * pi / 4},
      {-1.0, -1.0, -3 * pi / 4},
      {0.0, -0.0, pi},
      {-0.0, 0.0, -0.0},
      {5.0, std::numeric_limits<double>::infinity(), 0.0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(pm::atan2(c.y, c.x), c.expected) << c.y << ", " << c.x;
    // 0.0 == -0.0 holds, so the row expecting -0.0 needs its sign compared separately.
    EXPECT_EQ(std::signbit(pm::atan2(c.y, c.x)), std::signbit(c.expected)) << c.y << ", " << c.x;
  }
  // NaN equals nothing, itself included, so this case cannot be a row of the table.
  EXPECT_TRUE(std::isnan(pm::atan2(std::nan(""), 1.0)));
}

} // namespace
