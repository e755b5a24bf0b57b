// The committed math tables and our own 2^x against the C library on Linux, where they came from: every
// entry, and every linear-table frequency the engine can ask for.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "effects/wave_table.h"
#include "music/player/pitch.h"
#include "music/player/pitch_tables.h"
#include "tools/math_tables/table_formulas.h"
#include "vector/degree_tables.h"

namespace {

using namespace tableFormulas;

TEST(MathTables, DegreeTablesHoldTheLibrarysSinesAndCosinesBitForBit) {
    for (int degree = 0; degree < 360; ++degree) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(degreeSines[degree]),
                  std::bit_cast<std::uint32_t>(degreeSine(degree)))
            << degree;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(degreeCosines[degree]),
                  std::bit_cast<std::uint32_t>(degreeCosine(degree)))
            << degree;
    }
}

TEST(MathTables, PitchTablesHoldTheLibrarysPeriodsAndVibratoWaves) {
    for (int k = 0; k < amigaPeriodCount; ++k)
        EXPECT_EQ(amigaPeriods[k], amigaPeriod(k)) << k;
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(vibratoSines[i], vibratoSine(i)) << i;
        EXPECT_EQ(autoVibratoSines[i], autoVibratoSine(i)) << i;
    }
}

TEST(MathTables, WaveTableHoldsTheLibrarysSinesBitForBit) {
    for (int i = 0; i < waveColumnCount; ++i) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(waveSines[i]), std::bit_cast<std::uint64_t>(waveSine(i)))
            << "column " << waveFirstColumn + i;
    }
}

// The frequency as the engine computed it with the C library's pow, before our own 2^x replaced it.
std::int32_t libraryLinearFrequency(std::int64_t periodSum) {
    const double exponent = static_cast<double>(4608 - periodSum) * 0.0013020833721384406;
    const double frequency = 8363.0 * std::pow(2.0, exponent);
    return frequency < 2147483647.0 ? static_cast<std::int32_t>(frequency) : INT32_MAX;
}

// Every frequency between 1 Hz and 2^31 Hz comes from periods 4608 - 13802 to 4608 + 10007: those are swept
// one by one with a wide margin, and the rest of the range periods are kept in (+-periodLimit, plus what
// the modulations add) in steps, where both must saturate alike.
TEST(MathTables, LinearFrequenciesEqualTheLibrarysOverEveryPeriodTheEngineReaches) {
    std::int64_t mismatches = 0;
    const auto check = [&](std::int32_t period) {
        std::int32_t hertz = 0;
        if (!periodFrequency(period, 0, true, hertz)) return; // period 0 has no frequency
        if (hertz != libraryLinearFrequency(period) && ++mismatches <= 10) {
            ADD_FAILURE() << "period " << period << ": " << hertz << " Hz, the library gives "
                          << libraryLinearFrequency(period);
        }
    };
    for (std::int32_t period = 4608 - 40000; period <= 4608 + 40000; ++period)
        check(period);
    for (std::int32_t period = -periodLimit - 65536; period <= periodLimit + 65536; period += 97)
        check(period);
    EXPECT_EQ(mismatches, 0);
}

} // namespace
