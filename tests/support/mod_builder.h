// Builds small MOD files in memory for tests and fuzz seeds: signature, samples, order table and
// patterns from cell lists. The 15-sample Soundtracker layout has no signature.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mod {

struct Cell {
    std::uint8_t sample = 0;  // 0 none, 1 to 31
    std::uint16_t period = 0; // Amiga period, 0 no note
    std::uint8_t effect = 0;  // 0 to 15
    std::uint8_t parameter = 0;
};

struct Sample {
    std::string name;
    std::vector<std::int8_t> data;            // signed 8-bit PCM; an odd byte is padded
    std::optional<std::uint16_t> lengthWords; // stated length; by default the data's
    std::uint8_t finetune = 0;                // low 4 bits, signed
    std::uint8_t volume = 64;
    std::uint16_t loopStartWords = 0;
    std::uint16_t loopLengthWords = 1; // 1: no loop
};

struct Module {
    std::string title = "test";
    std::string signature = "M.K."; // empty: a 15-sample Soundtracker module
    int channels = 4;               // cells a row in `patterns`
    std::vector<Sample> samples;    // up to 31 (15 without a signature)
    std::vector<std::uint8_t> orders = {0};
    std::optional<std::uint8_t> songLength; // by default orders.size()
    std::uint8_t restart = 127;
    // Each pattern's cells, row by row, `channels` a row; missing cells are empty. Patterns are
    // written up to the highest order entry, empty where none is given. FLT8 is written as its
    // two 4-channel halves.
    std::vector<std::vector<Cell>> patterns;
};

std::vector<std::uint8_t> build(const Module& module);

// A sample of n bytes of a square wave, loud enough to hear.
Sample squareSample(std::size_t bytes, std::uint16_t loopStartWords = 0, std::uint16_t loopLengthWords = 1);

} // namespace mod
