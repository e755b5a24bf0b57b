// The loaded module: header, orders, patterns, instruments, envelopes, samples and the loader's
// warnings. Nothing changes it once loaded, so any number of players and threads share it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The mixer's loop modes; the shared empty sample has 0, which plays like LoopNone.
enum LoopMode : std::uint8_t { LoopNone = 1, LoopForward = 2, LoopPingPong = 4 };

// `savedSample` value of a sample whose loop guard has not replaced anything.
constexpr std::int32_t noSavedSample = INT32_MIN;

// Entries of a song's order table.
constexpr std::int32_t orderTableSize = 256;

constexpr int maxSamplesPerInstrument = 16;
constexpr int maxEnvelopePoints = 12;
constexpr int sampleMapSize = 96;
// Elements past `length` in every sample's data: the loop guard and zeroes.
constexpr std::uint32_t sampleGuardElements = 8;

// Instrument envelope type bits.
enum EnvelopeTypeBit : std::uint8_t { EnvelopeOn = 1, EnvelopeSustain = 2, EnvelopeLoop = 4 };

// Linear frequency table when set in `songFlags`; Amiga periods otherwise.
constexpr std::uint16_t linearFrequencyFlag = 1;

struct PatternCell {
    std::uint8_t note = 0;            // 0 none, 1 to 96 notes, 255 key-off
    std::uint8_t instrument = 0;      // 0 none, 1 to 128
    std::uint8_t volumeColumn = 0;    // raw volume-column byte
    std::uint8_t effectType = 0;      // 0 to 35
    std::uint8_t effectParameter = 0; // raw
};
static_assert(sizeof(PatternCell) == 5);

constexpr std::uint8_t keyOffNote = 255;

struct Pattern {
    std::int32_t rows = 0;
    std::unique_ptr<PatternCell[]> cells; // rows x channelCount, row by row
};

struct EnvelopePoint {
    std::uint16_t x = 0; // tick of the point from the note's start
    std::uint16_t y = 0; // 0 to 64 (panning: 32 is the centre)
};

// Names as the file stores them: fixed fields padded with zeroes or spaces, not terminated.
constexpr std::size_t songNameBytes = 20;
constexpr std::size_t itemNameBytes = 22; // instruments and samples

struct Sample {
    std::array<char, itemNameBytes> name{};
    std::unique_ptr<std::int16_t[]> data; // length + sampleGuardElements elements
    std::uint32_t length = 0;             // in elements
    std::uint32_t loopStart = 0;          // in elements
    std::uint32_t loopLength = 0;         // in elements; `length` for a sample without loop
    std::uint8_t volume = 0;              // 0 to 64
    std::int8_t finetune = 0;             // 128 = one semitone
    std::int32_t savedSample = 0;         // element value the loop guard replaced, or noSavedSample
    std::int32_t panning = 0;             // 0 to 255
    std::uint8_t sampleBits = 0;          // 8 or 16 in the file; 16 once loaded
    std::uint8_t fileBits = 0;            // 8 or 16, as the file stores the data
    std::uint8_t loopMode = 0;            // a LoopMode
    std::int8_t relativeNote = 0;         // semitones added to every note
    bool keepsChannelPanning = false;     // a MOD's: the panning belongs to the channel, `panning` is unused
};

struct Instrument {
    std::array<char, itemNameBytes> name{};
    std::int32_t sampleCount = 0; // 0 to 16
    // Slots below sampleCount own their Sample (released with the module); the rest point at emptySample.
    std::array<Sample*, maxSamplesPerInstrument> samples{};
    std::array<std::uint8_t, sampleMapSize> sampleMap{}; // note - 1 -> slot; 16 or more plays emptySample
    std::array<EnvelopePoint, maxEnvelopePoints> volumeEnvelope{};
    std::array<EnvelopePoint, maxEnvelopePoints> panningEnvelope{};
    std::uint8_t volumePointCount = 0;
    std::uint8_t panningPointCount = 0;
    std::uint8_t volumeSustainPoint = 0;
    std::uint8_t volumeLoopStartPoint = 0;
    std::uint8_t volumeLoopEndPoint = 0;
    std::uint8_t panningSustainPoint = 0;
    std::uint8_t panningLoopStartPoint = 0;
    std::uint8_t panningLoopEndPoint = 0;
    std::uint8_t volumeType = 0; // EnvelopeTypeBit bits
    std::uint8_t panningType = 0;
    std::uint8_t vibratoType = 0; // 0 sine, 1 square, 2 ramp down, 3 ramp up
    std::uint8_t vibratoSweep = 0;
    std::uint8_t vibratoDepth = 0;
    std::uint8_t vibratoRate = 0;
    std::uint16_t fadeout = 0; // twice the file's value, wrapped to 16 bits
};

// Shared silent records for empty slots, unmapped notes and unknown instruments; never freed.
// All slots of emptyInstrument point at emptySample.
extern Sample emptySample;
extern const Instrument emptyInstrument;

// Supplies final (not delta-coded) PCM of `sampleBits` bits in place of the file's sample data.
// The buffer has room for 2 x length + 16 bytes; indices are 0-based.
using SampleDataHook = void (*)(std::uint8_t* buffer, std::int32_t byteCount, std::uint8_t sampleBits,
                                std::int32_t instrumentIndex, std::int32_t sampleIndex);

// Something the loader repaired or had to guess.
enum class ModuleWarningKind : std::uint8_t { Truncated = 1 };

struct ModuleWarning {
    ModuleWarningKind kind = ModuleWarningKind::Truncated;
    std::string text;
};

// What a loader made. Players read it and never write it.
struct Module {
    Module() = default;
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    // Releases the samples the instruments own.
    ~Module();

    std::array<char, songNameBytes> title{};
    std::array<char, songNameBytes> trackerName{};
    std::uint16_t formatVersion = 0;           // 0x0104 for the usual files
    std::unique_ptr<Pattern[]> patterns;       // patternCount records
    std::unique_ptr<Instrument[]> instruments; // instrumentCount records
    std::int16_t songLength = 0;
    std::int16_t restartPosition = 0;
    std::int16_t channelCount = 0;
    std::int32_t usedPatternCount = 0;
    std::int32_t patternCount = 0;
    std::int16_t instrumentCount = 0;
    std::uint16_t songFlags = 0;
    std::int16_t defaultSpeed = 0;
    std::int16_t defaultBpm = 0;
    std::array<std::uint8_t, orderTableSize> orderTable{};
    std::uint8_t initialGlobalVolume = 0;
    // Each channel's panning at the start; none: the centre-left 0 of every XM channel.
    std::vector<std::uint8_t> startPanning;
    bool palAmigaClock = false; // Amiga periods at the PAL Amiga's clock (MOD), not FastTracker's
    // Also play 7xy tremolo, E3x glissando and E7x tremolo waveform, and take E5x as the finetune it
    // names: the library's modules do; the intro's song plays them as its format's first player did.
    bool completeEffects = false;
    std::vector<ModuleWarning> warnings;
};
