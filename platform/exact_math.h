// Sine and powers of two from our own code instead of the C library's, whose last bits differ between
// platforms: both are correctly rounded, so every platform gives the same doubles.
#pragma once

namespace platform {

// sin(x) for |x| up to 2^20; 0 beyond that and for NaN (no caller comes near).
double exactSin(double x);

// 2^x; 0 below -1075 and infinity above 1024; NaN gives NaN.
double exactExp2(double x);

} // namespace platform
