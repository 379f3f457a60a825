#include "portable_math/portable_math.h"

#include <cmath>
#include <limits>

namespace pmath {

namespace {

constexpr double kPi = 3.14159265358979311600e+00;
constexpr double kHalfPi = 1.57079632679489655800e+00;
constexpr double kQuarterPi = 7.85398163397448278999e-01;
constexpr double kSixthPi = 5.23598775598298815659e-01;
constexpr double kSqrt3 = 1.73205080756887719318e+00;
constexpr double kTanTwelfthPi = 2.67949192431122696e-01; // 2 - sqrt(3)

// atan on [0, 1].
double atanUnit(double t) {
  double base = 0.0;
  if (t > kTanTwelfthPi) {
    // atan(t) = pi/6 + atan((t*sqrt(3) - 1) / (t + sqrt(3))), the new argument within 2 - sqrt(3).
    base = kSixthPi;
    t = (t * kSqrt3 - 1.0) / (t + kSqrt3);
  }
  // The series t - t^3/3 + t^5/5 ..., summed from its smallest term: |t| <= 0.268 needs 15.
  const double z = t * t;
  double sum = 0.0;
  for (int k = 29; k >= 3; k -= 2) {
    sum = z * (((k / 2) % 2 == 0 ? 1.0 : -1.0) / k + sum);
  }
  return base + (t + t * sum);
}

} // namespace

double atan(double x) {
  if (std::isnan(x)) {
    return x;
  }
  const double a = std::fabs(x);
  const double r = a <= 1.0 ? atanUnit(a) : kHalfPi - atanUnit(1.0 / a);
  return std::signbit(x) ? -r : r;
}

double atan2(double y, double x) {
  if (std::isnan(x) || std::isnan(y)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  const bool negY = std::signbit(y);
  const auto withSign = [negY](double v) { return negY ? -v : v; };
  if (y == 0.0) {
    return std::signbit(x) ? withSign(kPi) : y; // atan2(+-0, -x) = +-pi; atan2(+-0, +x) = +-0
  }
  if (x == 0.0) {
    return withSign(kHalfPi);
  }
  if (std::isinf(x)) {
    if (std::isinf(y)) {
      return withSign(x > 0 ? kQuarterPi : 3.0 * kQuarterPi);
    }
    return x > 0 ? withSign(0.0) : withSign(kPi);
  }
  if (std::isinf(y)) {
    return withSign(kHalfPi);
  }
  const double ax = std::fabs(x);
  const double ay = std::fabs(y);
  // The angle of (ax, ay) in [0, pi/2], from the smaller of the two ratios.
  double r = ay <= ax ? atan(ay / ax) : kHalfPi - atan(ax / ay);
  if (x < 0) {
    r = kPi - r;
  }
  return withSign(r);
}

double asin(double x) {
  if (!(std::fabs(x) <= 1.0)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return atan2(x, std::sqrt((1.0 - x) * (1.0 + x)));
}

} // namespace pmath
