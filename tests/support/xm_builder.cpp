// The in-memory XM writer for tests.
#include "tests/support/xm_builder.h"

#include "music/module/module_load.h"
#include "music/module/xm_format.h"
#include "music/module/xm_loader.h"
#include "music/parts/memory_stream.h"
#include "music/parts/song.h"

namespace xm {

namespace {

// `put8` keeps only the low byte, and `put16` and `put32` write the low half first, so the result
// is little-endian: put32(0x12345678) writes 78 56 34 12.
void put8(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
}

void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put8(out, value);
    put8(out, value >> 8);
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value);
    put16(out, value >> 16);
}

// Exactly `size` bytes are written: longer text is cut and shorter text is padded with zero bytes.
void putText(std::vector<std::uint8_t>& out, const std::string& text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        put8(out, i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
    }
}

// The full table of xmfile::envelopePoints points is always written: points beyond it are dropped
// and missing ones are written as zero.
void putEnvelopePoints(std::vector<std::uint8_t>& out, const Envelope& envelope) {
    for (std::size_t i = 0; i < xmfile::envelopePoints; ++i) {
        const EnvelopePoint point = i < envelope.points.size() ? envelope.points[i] : EnvelopePoint{};
        put16(out, point.x);
        put16(out, point.y);
    }
}

// The stated count may differ from the number of points actually written, which lets a test state
// an impossible count.
std::uint8_t pointCount(const Envelope& envelope) {
    return envelope.pointCount.value_or(static_cast<std::uint8_t>(envelope.points.size()));
}

} // namespace

// Each byte is the difference from the previous value modulo 256, starting from 0. For example,
// {10, 5, -3} becomes 10, 251, 248.
Sample sample8(const std::vector<std::int8_t>& pcm) {
    Sample sample;
    std::uint8_t previous = 0;
    for (std::int8_t value : pcm) {
        const auto current = static_cast<std::uint8_t>(value);
        sample.data.push_back(static_cast<std::uint8_t>(current - previous));
        previous = current;
    }
    return sample;
}

// This works as the 8-bit form, but each delta is written as two little-endian bytes and the type
// is marked 16-bit.
Sample sample16(const std::vector<std::int16_t>& pcm) {
    Sample sample;
    sample.type = xmfile::sample16Bit;
    std::uint16_t previous = 0;
    for (std::int16_t value : pcm) {
        const auto current = static_cast<std::uint16_t>(value);
        put16(sample.data, static_cast<std::uint16_t>(current - previous));
        previous = current;
    }
    return sample;
}

// Bit i of the flag byte marks a non-zero field, in the order note, instrument, volume, effect,
// parameter. For example, note 49 with effect 10 and parameter 0x0F gives flags 0x99 followed by
// 49, 10 and 15. An empty cell is the flag byte alone.
void packCell(std::vector<std::uint8_t>& out, const Cell& cell) {
    const std::uint8_t fields[xmfile::cellBytes] = {cell.note, cell.instrument, cell.volume, cell.effect,
                                                    cell.parameter};
    std::uint8_t flags = xmfile::packedCellFlag;
    for (std::size_t i = 0; i < xmfile::cellBytes; ++i) {
        if (fields[i]) {
            flags = static_cast<std::uint8_t>(flags | 1 << i);
        }
    }
    put8(out, flags);
    for (std::size_t i = 0; i < xmfile::cellBytes; ++i) {
        if (fields[i]) {
            put8(out, fields[i]);
        }
    }
}

// The file is written in XM order: header, order table, patterns, then instruments with their
// sample headers and data. Each count defaults to the size of its vector unless a test overrides
// it.
std::vector<std::uint8_t> build(const Module& module) {
    std::vector<std::uint8_t> out;
    putText(out, module.signature, xmfile::signatureLength);
    putText(out, "test module", xmfile::nameLength);
    put8(out, xmfile::marker);
    putText(out, "xm_builder", xmfile::nameLength);
    put16(out, xmfile::version);
    put32(out, module.headerSize);
    put16(out, module.songLength.value_or(static_cast<std::uint16_t>(module.orders.size())));
    put16(out, module.restartPosition);
    put16(out, module.channels);
    put16(out, module.patternCount.value_or(static_cast<std::uint16_t>(module.patterns.size())));
    put16(out, module.instrumentCount.value_or(static_cast<std::uint16_t>(module.instruments.size())));
    put16(out, module.flags);
    put16(out, module.speed);
    put16(out, module.bpm);
    for (std::size_t i = 0; i < xmfile::orderTableLength; ++i) {
        put8(out, i < module.orders.size() ? module.orders[i] : 0);
    }
    // Header sizes other than the standard one move the patterns; pad or cut to match.
    out.resize(xmfile::headerSizeOffset + module.headerSize, 0);

    for (const Pattern& pattern : module.patterns) {
        std::vector<std::uint8_t> data;
        if (pattern.rawData) {
            data = *pattern.rawData;
        } else {
            // Missing cells are packed as empty ones, and cells beyond rows × channels are
            // ignored.
            const std::size_t cellCount = std::size_t{pattern.rows} * module.channels;
            for (std::size_t c = 0; c < cellCount; ++c) {
                packCell(data, c < pattern.cells.size() ? pattern.cells[c] : Cell{});
            }
        }
        // The pattern header states its own length, followed by packing type 0.
        put32(out, sizeof(xmfile::PatternHeader));
        put8(out, 0);
        put16(out, pattern.rows);
        // An overridden packed size can disagree with the bytes written, letting tests state a
        // wrong length.
        put16(out, pattern.packedSize.value_or(static_cast<std::uint16_t>(data.size())));
        out.insert(out.end(), data.begin(), data.end());
    }

    for (const Instrument& instrument : module.instruments) {
        const std::size_t start = out.size();
        const std::uint16_t sampleCount =
            instrument.sampleCount.value_or(static_cast<std::uint16_t>(instrument.samples.size()));
        // The default size follows the stated sample count, not the vector, so
        // instrumentClaiming(3) gets the full header with no samples behind it.
        const std::uint32_t headerSize = instrument.headerSize.value_or(
            sampleCount ? xmfile::instrumentHeaderSize : xmfile::emptyInstrumentHeaderSize);
        put32(out, headerSize);
        putText(out, "instrument", sizeof(xmfile::InstrumentHeader::name));
        put8(out, 0);
        put16(out, sampleCount);
        // The sample-map, envelope and vibrato fields are written only when the stated count is
        // non-zero.
        if (sampleCount) {
            put32(out, sizeof(xmfile::SampleHeader));
            out.insert(out.end(), instrument.sampleMap.begin(), instrument.sampleMap.end());
            putEnvelopePoints(out, instrument.volumeEnvelope);
            putEnvelopePoints(out, instrument.panningEnvelope);
            put8(out, pointCount(instrument.volumeEnvelope));
            put8(out, pointCount(instrument.panningEnvelope));
            put8(out, instrument.volumeEnvelope.sustain);
            put8(out, instrument.volumeEnvelope.loopStart);
            put8(out, instrument.volumeEnvelope.loopEnd);
            put8(out, instrument.panningEnvelope.sustain);
            put8(out, instrument.panningEnvelope.loopStart);
            put8(out, instrument.panningEnvelope.loopEnd);
            put8(out, instrument.volumeEnvelope.type);
            put8(out, instrument.panningEnvelope.type);
            put8(out, instrument.vibratoType);
            put8(out, instrument.vibratoSweep);
            put8(out, instrument.vibratoDepth);
            put8(out, instrument.vibratoRate);
            put16(out, instrument.fadeout);
        }
        // The loader seeks to the stated end, so the header is padded or cut to that size.
        out.resize(start + headerSize, 0);
        // All sample headers come first, then all sample data, in the same order.
        for (const Sample& sample : instrument.samples) {
            // The length is in bytes, so a sample built with sample16 states twice its element
            // count.
            put32(out, sample.lengthBytes.value_or(static_cast<std::uint32_t>(sample.data.size())));
            put32(out, sample.loopStartBytes);
            put32(out, sample.loopLengthBytes);
            put8(out, sample.volume);
            put8(out, static_cast<std::uint8_t>(sample.finetune));
            put8(out, sample.type);
            put8(out, sample.panning);
            put8(out, static_cast<std::uint8_t>(sample.relativeNote));
            put8(out, 0);
            putText(out, "sample", sizeof(xmfile::SampleHeader::name));
        }
        for (const Sample& sample : instrument.samples) {
            out.insert(out.end(), sample.data.begin(), sample.data.end());
        }
    }
    return out;
}

Cell note(std::uint8_t note) {
    Cell cell;
    cell.note = note;
    return cell;
}

Pattern pattern(std::uint16_t rows, std::vector<Cell> cells) {
    Pattern result;
    result.rows = rows;
    result.cells = std::move(cells);
    return result;
}

Pattern rawPattern(std::uint16_t rows, std::vector<std::uint8_t> data,
                   std::optional<std::uint16_t> packedSize) {
    Pattern result;
    result.rows = rows;
    result.rawData = std::move(data);
    result.packedSize = packedSize;
    return result;
}

Instrument instrument(std::vector<Sample> samples) {
    Instrument result;
    result.samples = std::move(samples);
    return result;
}

Instrument instrumentClaiming(std::uint16_t sampleCount) {
    Instrument result;
    result.sampleCount = sampleCount;
    return result;
}

// The instrument's sample map is zero-filled, so every note selects this first sample.
Module withSample(const Sample& sample) {
    Module module;
    Instrument instrument;
    instrument.samples.push_back(sample);
    module.instruments.push_back(instrument);
    return module;
}

// The first period / 2 elements are high and the rest are low, so an odd period has one more low
// element: period 5 gives 2 high and 3 low.
Sample squareWave(std::int8_t height, std::size_t period) {
    std::vector<std::int8_t> pcm(period);
    for (std::size_t i = 0; i < period; ++i)
        pcm[i] = static_cast<std::int8_t>(i < period / 2 ? height : -height);
    Sample sample = sample8(pcm);
    // Type 1 sets the low loop bit, and with loop start 0 the whole period loops.
    sample.type = 1;
    sample.loopLengthBytes = static_cast<std::uint32_t>(period);
    return sample;
}

::Sample loadedSample(const std::vector<std::int16_t>& pcm, std::uint8_t mode, std::uint32_t loopStart,
                      std::uint32_t loopLength) {
    ::Sample sample;
    // The buffer has sampleGuardElements spare elements after the PCM for the loop guard to fill.
    sample.length = static_cast<std::uint32_t>(pcm.size());
    sample.data = std::make_unique<std::int16_t[]>(pcm.size() + sampleGuardElements);
    std::copy(pcm.begin(), pcm.end(), sample.data.get());
    sample.loopMode = mode;
    // With LoopNone the arguments are ignored: the loop spans the whole sample from 0.
    sample.loopStart = mode == LoopNone ? 0 : loopStart;
    sample.loopLength = mode == LoopNone ? sample.length : loopLength;
    sample.savedSample = noSavedSample;
    sample.sampleBits = 16;
    // The guard is applied last, because it needs the length and loop fields already set.
    applyLoopGuard(sample);
    return sample;
}

void SongDeleter::operator()(Song* song) const {
    freeSong(song);
}

// The reason is copied out only on failure, and only when the caller asked for it.
ModulePtr load(const std::vector<std::uint8_t>& bytes, std::string* error, SampleDataHook hook) {
    std::string reason;
    ModulePtr module = loadModule(bytes, reason, hook);
    if (!module && error) *error = reason;
    return module;
}

// The bytes must be set before loadSong reads them through the memory callbacks. They are cleared
// afterwards, but the memory callbacks stay selected.
SongPtr loadSong(const std::vector<std::uint8_t>& bytes, std::string* error, SampleDataHook hook) {
    setMemoryStreamBytes(bytes);
    useMemoryStreams();
    SongPtr song(::loadSong("memory", hook, error));
    setMemoryStreamBytes({});
    return song;
}

} // namespace xm
