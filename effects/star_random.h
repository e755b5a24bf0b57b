// The pseudo-random generator behind the star pattern, kept here so the pattern is the same everywhere.
#pragma once

#include <cstdint>

// A linear congruential generator with results of 0 to 32767. Its state starts at 1 on every
// placement, so every run and every platform shows the same stars.
struct StarRandom {
    std::uint32_t state = 1;

    // Advances the state and returns bits 16 to 30 of the new one.
    std::int32_t next();
};
