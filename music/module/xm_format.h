// The Extended Module (XM) file layout: the records as they lie in the file, field by field,
// with their sizes checked, for the loader and for everything that writes or inspects XM bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace xmfile {

// Little-endian fields kept as bytes, so the records have no padding and read the same anywhere.
struct Le16 {
    std::uint8_t bytes[2];
    constexpr std::uint16_t value() const { return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8); }
};
struct Le32 {
    std::uint8_t bytes[4];
    constexpr std::uint32_t value() const {
        return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
               std::uint32_t{bytes[3]} << 24;
    }
};

constexpr char signature[] = "Extended Module: ";
constexpr std::size_t signatureLength = sizeof(signature) - 1;
constexpr std::size_t nameLength = 20;
constexpr std::size_t orderTableLength = 256;
constexpr std::uint8_t marker = 0x1A;
constexpr std::uint16_t version = 0x0104;

// The file header up to the end of the order table.
struct Header {
    char signature[signatureLength];
    char moduleName[nameLength];
    std::uint8_t marker;
    char trackerName[nameLength];
    Le16 version;
    // From here on the header counts its own size: the patterns start at headerSize's offset + headerSize.
    Le32 headerSize;
    Le16 songLength;
    Le16 restartPosition;
    Le16 channelCount;
    Le16 patternCount;
    Le16 instrumentCount;
    Le16 flags;
    Le16 defaultSpeed;
    Le16 defaultBpm;
    std::uint8_t orderTable[orderTableLength];
};
static_assert(sizeof(Header) == 336);
static_assert(offsetof(Header, moduleName) == 17);
static_assert(offsetof(Header, trackerName) == 38);
static_assert(offsetof(Header, version) == 58);
static_assert(offsetof(Header, headerSize) == 60);
static_assert(offsetof(Header, songLength) == 64);
static_assert(offsetof(Header, orderTable) == 80);

// Where the header size lies; the size counts from there.
constexpr std::size_t headerSizeOffset = offsetof(Header, headerSize);
// The header size a full header states.
constexpr std::uint32_t standardHeaderSize = sizeof(Header) - headerSizeOffset;
static_assert(standardHeaderSize == 276);

// Before each pattern's packed cells.
struct PatternHeader {
    Le32 headerLength;
    std::uint8_t packingType;
    Le16 rows;
    Le16 packedSize;
};
static_assert(sizeof(PatternHeader) == 9);

// A packed cell starts with a byte with this bit set; its low bits say which fields follow.
constexpr std::uint8_t packedCellFlag = 0x80;
// Field bits of a packed cell's first byte, in the order the fields follow.
constexpr std::uint8_t cellHasNote = 0x01;
constexpr std::uint8_t cellHasInstrument = 0x02;
constexpr std::uint8_t cellHasVolume = 0x04;
constexpr std::uint8_t cellHasEffect = 0x08;
constexpr std::uint8_t cellHasParameter = 0x10;
// Bytes of an unpacked cell.
constexpr std::size_t cellBytes = 5;
// The file's key-off note (the loaded cell stores 255).
constexpr std::uint8_t keyOffNote = 97;
// Cells name instruments 1 to this.
constexpr std::uint8_t lastInstrument = 128;

// The start of every instrument; the header size counts from its first byte.
struct InstrumentHeader {
    Le32 headerSize;
    char name[22];
    std::uint8_t type;
    Le16 sampleCount;
};
static_assert(sizeof(InstrumentHeader) == 29);

constexpr std::size_t envelopePoints = 12;

// What follows InstrumentHeader when the instrument has samples.
struct InstrumentSamplesHeader {
    Le32 sampleHeaderSize;
    std::uint8_t sampleMap[96];
    Le16 volumeEnvelope[2 * envelopePoints]; // x, y pairs
    Le16 panningEnvelope[2 * envelopePoints];
    std::uint8_t volumePointCount;
    std::uint8_t panningPointCount;
    std::uint8_t volumeSustainPoint;
    std::uint8_t volumeLoopStartPoint;
    std::uint8_t volumeLoopEndPoint;
    std::uint8_t panningSustainPoint;
    std::uint8_t panningLoopStartPoint;
    std::uint8_t panningLoopEndPoint;
    std::uint8_t volumeType;
    std::uint8_t panningType;
    std::uint8_t vibratoType;
    std::uint8_t vibratoSweep;
    std::uint8_t vibratoDepth;
    std::uint8_t vibratoRate;
    Le16 fadeout;
};
static_assert(sizeof(InstrumentSamplesHeader) == 212);

// Reserved bytes that end a full instrument header.
constexpr std::size_t instrumentReservedBytes = 22;
// The header size of an instrument without samples and of one with samples, as trackers write them.
constexpr std::uint32_t emptyInstrumentHeaderSize = sizeof(InstrumentHeader);
constexpr std::uint32_t instrumentHeaderSize =
    sizeof(InstrumentHeader) + sizeof(InstrumentSamplesHeader) + instrumentReservedBytes;
static_assert(instrumentHeaderSize == 263);

// One sample's header; an instrument's sample headers follow each other, then their data.
struct SampleHeader {
    Le32 length; // in bytes
    Le32 loopStart;
    Le32 loopLength;
    std::uint8_t volume;
    std::int8_t finetune;
    std::uint8_t type; // SampleType bits
    std::uint8_t panning;
    std::int8_t relativeNote;
    std::uint8_t reserved;
    char name[22];
};
static_assert(sizeof(SampleHeader) == 40);

// Bits of SampleHeader::type.
constexpr std::uint8_t sampleLoopForward = 0x01;
constexpr std::uint8_t sampleLoopPingPong = 0x02;
constexpr std::uint8_t sample16Bit = 0x10;

} // namespace xmfile
