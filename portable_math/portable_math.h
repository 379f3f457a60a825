// Trigonometry that gives the same bits on every system and processor. The C libraries' sin,
// cos, asin and atan2 differ in their last bits between systems (with glibc also between
// processors, and an x87 library's with the precision the host left the FPU in), while the
// stand-in writes full-precision positions and angles into scene files and the plug-in's DLL
// must give the native build's results. Built from IEEE basic operations only (+, -, *, /,
// sqrt, which every system rounds the same), accurate to about an ulp. Standard library only:
// the plug-in and the stand-in both build it, each with its own code generation.
#ifndef PELLION2_PORTABLE_MATH_PORTABLE_MATH_H
#define PELLION2_PORTABLE_MATH_PORTABLE_MATH_H

namespace pmath {

// portable_math/sin_cos.cpp
double sin(double x);
double cos(double x);

// portable_math/arc.cpp
double atan(double x);
double atan2(double y, double x);
double asin(double x); // NaN outside [-1, 1]

} // namespace pmath

#endif
