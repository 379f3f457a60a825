#include "host/model/portable_math.h"

#include <cmath>
#include <limits>

namespace standin::pmath {

namespace {

constexpr double kPi = 3.14159265358979311600e+00;
constexpr double kHalfPi = 1.57079632679489655800e+00;
constexpr double kQuarterPi = 7.85398163397448278999e-01;
constexpr double kSixthPi = 5.23598775598298815659e-01;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;
constexpr double kSqrt3 = 1.73205080756887719318e+00;
constexpr double kTanTwelfthPi = 2.67949192431122696e-01; // 2 - sqrt(3)

// pi/2 in three parts of 33 bits, so that n * part is exact for the quadrant counts used.
constexpr double kHalfPi1 = 1.57079632673412561417e+00;
constexpr double kHalfPi2 = 6.07710050630396597660e-11;
constexpr double kHalfPi3 = 2.02226624871116645580e-21;

// Polynomials for sin and cos on [-pi/4, pi/4].
double kernelSin(double x) {
  constexpr double S1 = -1.66666666666666324348e-01, S2 = 8.33333333332248946124e-03,
                   S3 = -1.98412698298579493134e-04, S4 = 2.75573137070700676789e-06,
                   S5 = -2.50507602534068634195e-08, S6 = 1.58969099521155010221e-10;
  const double z = x * x;
  const double v = z * x;
  const double r = S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)));
  return x + v * (S1 + z * r);
}

double kernelCos(double x) {
  constexpr double C1 = 4.16666666666666019037e-02, C2 = -1.38888888888741095749e-03,
                   C3 = 2.48015872894767294178e-05, C4 = -2.75573143513906633035e-07,
                   C5 = 2.08757232129817482790e-09, C6 = -1.13596475577881948265e-11;
  const double z = x * x;
  const double r = z * (C1 + z * (C2 + z * (C3 + z * (C4 + z * (C5 + z * C6)))));
  const double hz = 0.5 * z;
  const double w = 1.0 - hz;
  return w + (((1.0 - w) - hz) + z * r);
}

// x = n * pi/2 + y with |y| <= about pi/4; gives n modulo 4.
int reduce(double x, double &y) {
  if (std::fabs(x) <= kQuarterPi) {
    y = x;
    return 0;
  }
  if (std::fabs(x) > 1.0e5) // far beyond any angle of a scene; keep it finite and periodic
    x = std::fmod(x, 2.0 * kPi);
  const double n = std::nearbyint(x * kTwoOverPi);
  y = ((x - n * kHalfPi1) - n * kHalfPi2) - n * kHalfPi3;
  const long long q = static_cast<long long>(n);
  return static_cast<int>(((q % 4) + 4) % 4);
}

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
  for (int k = 29; k >= 3; k -= 2)
    sum = z * (((k / 2) % 2 == 0 ? 1.0 : -1.0) / k + sum);
  return base + (t + t * sum);
}

} // namespace

double sin(double x) {
  if (!std::isfinite(x))
    return std::numeric_limits<double>::quiet_NaN();
  if (x == 0.0)
    return x; // keeps the sign of zero
  double y = 0.0;
  switch (reduce(x, y)) {
  case 0:
    return kernelSin(y);
  case 1:
    return kernelCos(y);
  case 2:
    return -kernelSin(y);
  default:
    return -kernelCos(y);
  }
}

double cos(double x) {
  if (!std::isfinite(x))
    return std::numeric_limits<double>::quiet_NaN();
  double y = 0.0;
  switch (reduce(x, y)) {
  case 0:
    return kernelCos(y);
  case 1:
    return -kernelSin(y);
  case 2:
    return -kernelCos(y);
  default:
    return kernelSin(y);
  }
}

double atan(double x) {
  if (std::isnan(x))
    return x;
  const double a = std::fabs(x);
  const double r = a <= 1.0 ? atanUnit(a) : kHalfPi - atanUnit(1.0 / a);
  return std::signbit(x) ? -r : r;
}

double atan2(double y, double x) {
  if (std::isnan(x) || std::isnan(y))
    return std::numeric_limits<double>::quiet_NaN();
  const bool negY = std::signbit(y);
  const auto withSign = [negY](double v) { return negY ? -v : v; };
  if (y == 0.0)
    return std::signbit(x) ? withSign(kPi) : y; // atan2(+-0, -x) = +-pi; atan2(+-0, +x) = +-0
  if (x == 0.0)
    return withSign(kHalfPi);
  if (std::isinf(x)) {
    if (std::isinf(y))
      return withSign(x > 0 ? kQuarterPi : 3.0 * kQuarterPi);
    return x > 0 ? withSign(0.0) : withSign(kPi);
  }
  if (std::isinf(y))
    return withSign(kHalfPi);
  const double ax = std::fabs(x), ay = std::fabs(y);
  // The angle of (ax, ay) in [0, pi/2], from the smaller of the two ratios.
  double r = ay <= ax ? atan(ay / ax) : kHalfPi - atan(ax / ay);
  if (x < 0)
    r = kPi - r;
  return withSign(r);
}

double asin(double x) {
  if (!(std::fabs(x) <= 1.0))
    return std::numeric_limits<double>::quiet_NaN();
  return atan2(x, std::sqrt((1.0 - x) * (1.0 + x)));
}

} // namespace standin::pmath
