// Sines and cosines of the whole degrees 0 to 359, as the C library gave them on Linux (committed, so
// every platform turns the objects alike).
#pragma once

#include <array>

extern const std::array<float, 360> degreeSines;
extern const std::array<float, 360> degreeCosines;
