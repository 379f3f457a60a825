// Arc tangent and arc sine that give the same bits on every system and processor: the C
// libraries' differ in their last bits (an x87 library's also with the precision the host
// left the FPU in), and the DLL must give the native build's results. Built from the basic
// operations (+, -, *, /, sqrt), which IEEE double arithmetic rounds alike everywhere.
#ifndef PELLION2_RIG_PORTABLE_TRIG_H
#define PELLION2_RIG_PORTABLE_TRIG_H

namespace trig {

double atan2(double y, double x);
double asin(double x); // NaN outside [-1, 1]

} // namespace trig

#endif
