// Building blocks for the module's synthesised samples: a fixed noise generator, tuning, quantising.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/module/module_description.h"

// xorshift32: the same noise on every machine and every run.
struct Prng {
    std::uint32_t state = 0x1234567u;

    std::uint32_t next();
    double bipolar(); // -1 to just below 1
};

// Playback rate in Hz of a sample with the given relative note when `note` is played (1 to 96,
// 49 = C-4) with the linear frequency table and finetune 0.
double noteRate(int note, int relativeNote);

// A tone whose cycle lasts this many elements is in tune with every other sample of the module
// that uses the same rule: 32 elements per cycle at relative note 0, twice as many per octave up.
double cycleLength(int relativeNote);

// Scales the wave so its largest magnitude is `peak` of full scale and quantises it to 8 or 16 bits
// (8-bit values are kept as their 16-bit equivalent, a multiple of 256).
std::vector<std::int16_t> quantise(const std::vector<double>& wave, int bits, double peak);

// Fades the last `count` elements linearly to zero, so a sample without loop ends without a click.
void fadeTail(std::vector<double>& wave, std::size_t count);

// One-pole filters over a whole wave; `cutoff` and `rate` in Hz.
void lowPass(std::vector<double>& wave, double cutoff, double rate);
void highPass(std::vector<double>& wave, double cutoff, double rate);
