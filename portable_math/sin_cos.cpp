#include "portable_math/portable_math.h"

#include <cmath>
#include <limits>

namespace pmath {

namespace {

constexpr double kPi = 3.14159265358979311600e+00;
constexpr double kQuarterPi = 7.85398163397448278999e-01;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;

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
  if (std::fabs(x) > 1.0e5) { // far beyond any angle of a scene; keep it finite and periodic
    x = std::fmod(x, 2.0 * kPi);
  }
  const double n = std::nearbyint(x * kTwoOverPi);
  y = ((x - n * kHalfPi1) - n * kHalfPi2) - n * kHalfPi3;
  const long long q = static_cast<long long>(n);
  return static_cast<int>(((q % 4) + 4) % 4);
}

} // namespace

double sin(double x) {
  if (!std::isfinite(x)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  if (x == 0.0) {
    return x; // keeps the sign of zero
  }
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
  if (!std::isfinite(x)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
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

} // namespace pmath
