// The ProTracker-family MOD file layout: the records as they lie in the file, big-endian, with their
// sizes checked, for the MOD loader and for everything that writes MOD bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace modfile {

struct Be16 {
    std::uint8_t bytes[2];
    constexpr std::uint16_t value() const { return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]); }
};

constexpr std::size_t titleLength = 20;
constexpr std::size_t sampleNameLength = 22;

// One sample's header; lengths and loop points count 16-bit words.
struct SampleHeader {
    char name[sampleNameLength];
    Be16 length;
    std::uint8_t finetune; // low 4 bits, signed: -8 to 7 eighths of a semitone
    std::uint8_t volume;   // 0 to 64
    Be16 loopStart;
    Be16 loopLength; // 1 word or less: no loop
};
static_assert(sizeof(SampleHeader) == 30);

constexpr std::size_t orderTableLength = 128;

// What follows the sample headers.
struct SongHeader {
    std::uint8_t songLength; // order entries that play, 1 to 128
    std::uint8_t restart;    // NoiseTracker's restart position; ProTracker writes 127
    std::uint8_t orderTable[orderTableLength];
};
static_assert(sizeof(SongHeader) == 130);

// A module of 31 samples carries a signature that names its channel count; the older Soundtracker
// module has 15 samples, 4 channels and no signature.
constexpr int samplesWithSignature = 31;
constexpr int soundtrackerSamples = 15;
constexpr std::size_t signatureLength = 4;

template <int Samples> struct Header {
    char title[titleLength];
    SampleHeader samples[Samples];
    SongHeader song;
};
using SignedHeader = Header<samplesWithSignature>;
using SoundtrackerHeader = Header<soundtrackerSamples>;
static_assert(sizeof(SignedHeader) == 1080);
static_assert(sizeof(SoundtrackerHeader) == 600);

// The signature follows the 31-sample header; the patterns follow the signature (or the 15-sample header).
constexpr std::size_t signatureOffset = sizeof(SignedHeader);
constexpr std::size_t signedPatternOffset = signatureOffset + signatureLength;
constexpr std::size_t soundtrackerPatternOffset = sizeof(SoundtrackerHeader);

constexpr std::int32_t patternRows = 64;
// A cell: sample high 4 bits and period high 4 bits; period low 8 bits; sample low 4 bits and
// effect; effect parameter.
constexpr std::size_t cellBytes = 4;
constexpr std::int32_t soundtrackerChannels = 4;
// FLT8 stores each 8-channel pattern as two 4-channel halves, one after the other.
constexpr std::int32_t flt8HalfChannels = 4;
constexpr std::int32_t maxChannels = 32;
// Pattern numbers in the order table; the file holds patterns 0 to the highest one named.
constexpr std::int32_t maxPatterns = 128;
// The period of the C at 8363 Hz (finetune 0), ProTracker's C-2.
constexpr std::int32_t middleCPeriod = 428;

} // namespace modfile
