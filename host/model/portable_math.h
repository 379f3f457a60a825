// Trigonometry that gives the same bits on every system. The C libraries' sin, cos, asin and
// atan2 differ in their last bits between systems (and, with glibc, between processors),
// and the stand-in writes full-precision positions and angles into scene files, so that two
// builds of the host must compute them alike. These are built from IEEE basic operations
// only (+, -, *, /, sqrt, which every system rounds the same), accurate to about an ulp.
#ifndef PELLION2_HOST_MODEL_PORTABLE_MATH_H
#define PELLION2_HOST_MODEL_PORTABLE_MATH_H

namespace standin::pmath {

double sin(double x);
double cos(double x);
double atan(double x);
double atan2(double y, double x);
double asin(double x); // NaN outside [-1, 1]

} // namespace standin::pmath

#endif
