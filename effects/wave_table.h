// The sine of the scroller's shipped wave (frequency 2 across the screen) at every column a glyph can
// start in, as the C library gave it on Linux (committed, so every platform draws the same curve).
#pragma once

#include <array>

constexpr int waveFirstColumn = -256;
constexpr int waveColumnCount = 896;
extern const std::array<double, waveColumnCount> waveSines;
