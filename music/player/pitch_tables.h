// The engine's finite sets of powers and sines, as the C library gave them on Linux (committed, so every
// platform plays the same pitches): Amiga periods and the vibrato and auto-vibrato sine waves.
#pragma once

#include <array>
#include <cstdint>

// Notes 0 to 272: every realNote with its arpeggio, and the note above for the finetune.
constexpr int amigaPeriodCount = 273;
extern const std::array<std::int32_t, amigaPeriodCount> amigaPeriods;
// Vibrato magnitude at position index - 128.
extern const std::array<std::int32_t, 256> vibratoSines;
// Auto-vibrato sine at positions 0 to 255.
extern const std::array<std::int32_t, 256> autoVibratoSines;
