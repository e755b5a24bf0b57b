// Builds small XM files in memory for tests: header fields, orders, patterns from cell lists,
// instruments with envelopes and samples. Every count the file states can be overridden, so
// tests can also write files that lie about themselves.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "music/module/module.h"
#include "music/module/xm_format.h"
#include "music/parts/song.h"

namespace xm {

struct Cell {
    std::uint8_t note = 0; // as in the file: 97 is key-off
    std::uint8_t instrument = 0;
    std::uint8_t volume = 0;
    std::uint8_t effect = 0;
    std::uint8_t parameter = 0;
};

struct Pattern {
    std::uint16_t rows = 64;
    std::vector<Cell> cells; // row by row, channelCount cells a row; missing cells are empty
    // Written instead of the packed cells when set (the packed size is its length).
    std::optional<std::vector<std::uint8_t>> rawData;
    // Stated packed size; by default the size of what is written.
    std::optional<std::uint16_t> packedSize;
};

struct Envelope {
    std::vector<EnvelopePoint> points;      // up to 12 written
    std::optional<std::uint8_t> pointCount; // stated count; by default points.size()
    std::uint8_t sustain = 0;
    std::uint8_t loopStart = 0;
    std::uint8_t loopEnd = 0;
    std::uint8_t type = 0;
};

struct Sample {
    std::vector<std::uint8_t> data;           // the bytes written to the file (delta-coded)
    std::optional<std::uint32_t> lengthBytes; // stated length; by default data.size()
    std::uint32_t loopStartBytes = 0;
    std::uint32_t loopLengthBytes = 0;
    std::uint8_t volume = 64;
    std::int8_t finetune = 0;
    std::uint8_t type = 0; // bits 0 and 1 loop, bit 4 16-bit
    std::uint8_t panning = 128;
    std::int8_t relativeNote = 0;
};

// Delta-coded file bytes from final PCM.
Sample sample8(const std::vector<std::int8_t>& pcm);
Sample sample16(const std::vector<std::int16_t>& pcm);

struct Instrument {
    std::vector<Sample> samples;
    std::optional<std::uint16_t> sampleCount; // stated count; by default samples.size()
    std::array<std::uint8_t, sampleMapSize> sampleMap{};
    Envelope volumeEnvelope;
    Envelope panningEnvelope;
    std::uint8_t vibratoType = 0;
    std::uint8_t vibratoSweep = 0;
    std::uint8_t vibratoDepth = 0;
    std::uint8_t vibratoRate = 0;
    std::uint16_t fadeout = 0;
    // By default the standard sizes, with samples and without; the header is padded or cut to it.
    std::optional<std::uint32_t> headerSize;
};

struct Module {
    std::string signature = xmfile::signature;
    std::uint32_t headerSize = xmfile::standardHeaderSize;
    std::optional<std::uint16_t> songLength; // by default orders.size()
    std::uint16_t restartPosition = 0;
    std::uint16_t channels = 4;
    std::optional<std::uint16_t> patternCount;    // by default patterns.size()
    std::optional<std::uint16_t> instrumentCount; // by default instruments.size()
    std::uint16_t flags = 1;
    std::uint16_t speed = 6;
    std::uint16_t bpm = 125;
    std::vector<std::uint8_t> orders{0};
    std::vector<Pattern> patterns{Pattern{}};
    std::vector<Instrument> instruments;
};

std::vector<std::uint8_t> build(const Module& module);

// Packs one cell the usual way: a flag byte for the non-zero fields, or 0x80 for an empty cell.
void packCell(std::vector<std::uint8_t>& out, const Cell& cell);

// Shorthands for the records above.
Cell note(std::uint8_t note);
Pattern pattern(std::uint16_t rows, std::vector<Cell> cells = {});
Pattern rawPattern(std::uint16_t rows, std::vector<std::uint8_t> data,
                   std::optional<std::uint16_t> packedSize = {});
Instrument instrument(std::vector<Sample> samples);
// An instrument that states `sampleCount` samples and has none.
Instrument instrumentClaiming(std::uint16_t sampleCount);

// A module with one instrument holding `sample`, mapped for every note.
Module withSample(const Sample& sample);

// A looping 8-bit sample of `period` elements: a square wave of the given height.
Sample squareWave(std::int8_t height, std::size_t period);

// An engine sample as the loader leaves it, straight from 16-bit PCM: the loop guard in place and the
// guard elements after the data.
::Sample loadedSample(const std::vector<std::int16_t>& pcm, std::uint8_t mode, std::uint32_t loopStart,
                      std::uint32_t loopLength);

struct SongDeleter {
    void operator()(Song* song) const;
};
using SongPtr = std::unique_ptr<Song, SongDeleter>;

using ModulePtr = std::unique_ptr<::Module>;

// Loads the bytes into a module through its own byte stream; none on failure, with the reason in
// `error`.
ModulePtr load(const std::vector<std::uint8_t>& bytes, std::string* error = nullptr,
               SampleDataHook hook = nullptr);

// Loads the bytes as the intro does, through the memory stream callbacks and loadSong.
SongPtr loadSong(const std::vector<std::uint8_t>& bytes, std::string* error = nullptr,
                 SampleDataHook hook = nullptr);

} // namespace xm
