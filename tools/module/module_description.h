// The module the generator builds, in plain records close to the XM file's own fields.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One pattern cell with the file's values: note 0 none, 1 to 96 (49 is C-4), 97 key-off.
struct ModuleCell {
    std::uint8_t note = 0;
    std::uint8_t instrument = 0;
    std::uint8_t volumeColumn = 0;
    std::uint8_t effectType = 0;
    std::uint8_t effectParameter = 0;
};

constexpr std::uint8_t moduleKeyOff = 97;

struct ModulePattern {
    int rows = 64;
    int channels = 0;
    std::vector<ModuleCell> cells; // rows x channels, row by row

    ModulePattern(int rowCount, int channelCount)
        : rows(rowCount), channels(channelCount),
          cells(static_cast<std::size_t>(rowCount) * static_cast<std::size_t>(channelCount)) {}
    ModuleCell& at(int row, int channel) { return cells[static_cast<std::size_t>(row * channels + channel)]; }
    const ModuleCell& at(int row, int channel) const {
        return cells[static_cast<std::size_t>(row * channels + channel)];
    }
};

struct ModulePoint {
    std::uint16_t x = 0; // tick
    std::uint16_t y = 0; // 0 to 64
};

// An envelope is on when it has two points or more; -1 leaves sustain or loop off.
struct ModuleEnvelope {
    std::vector<ModulePoint> points;
    int sustainPoint = -1;
    int loopStartPoint = -1;
    int loopEndPoint = -1;
};

enum class ModuleLoop : std::uint8_t { None, Forward, PingPong };

// Sample values are full-scale 16-bit; an 8-bit sample keeps only their high byte.
struct ModuleSample {
    std::string name;
    std::vector<std::int16_t> pcm;
    int bits = 16;
    ModuleLoop loop = ModuleLoop::None;
    std::uint32_t loopStart = 0;  // in sample elements
    std::uint32_t loopLength = 0; // in sample elements
    std::uint8_t volume = 64;
    std::int8_t finetune = 0;
    std::uint8_t panning = 128;
    std::int8_t relativeNote = 0;
};

struct ModuleInstrument {
    std::string name;
    std::vector<ModuleSample> samples;
    std::array<std::uint8_t, 96> sampleMap{}; // note - 1 -> sample slot
    ModuleEnvelope volumeEnvelope;
    ModuleEnvelope panningEnvelope;
    std::uint8_t vibratoType = 0;
    std::uint8_t vibratoSweep = 0;
    std::uint8_t vibratoDepth = 0;
    std::uint8_t vibratoRate = 0;
    std::uint16_t fadeout = 0; // the file's value
};

struct ModuleDescription {
    std::string name;
    int channels = 8;
    bool linearFrequencies = true;
    int speed = 6;
    int bpm = 125;
    int restartPosition = 0;
    std::vector<std::uint8_t> orders;
    std::vector<ModulePattern> patterns;
    std::vector<ModuleInstrument> instruments;
};
