// The XM module loader: header, order table, packed patterns, instruments, envelopes and samples.
#include "music/module/xm_loader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

#include "music/module/read_marks.h"
#include "music/module/xm_format.h"

static_assert(std::endian::native == std::endian::little, "16-bit sample data is read in place");

static_assert(sizeof(xmfile::Header::moduleName) == songNameBytes &&
              sizeof(xmfile::SampleHeader::name) == itemNameBytes &&
              sizeof(xmfile::InstrumentHeader::name) == itemNameBytes);

namespace {

// Little-endian reads through the stream. A read past the end leaves zeroes.
struct Reader {
    Stream& stream;

    std::uint8_t u8() {
        std::uint8_t byte = 0;
        streamRead(&byte, 1, &stream);
        return byte;
    }
    void bytes(void* destination, std::int32_t count) { streamRead(destination, count, &stream); }
    // A whole file record; what lies past the end of the file stays zero.
    template <typename Record> Record record() {
        Record value{};
        streamRead(&value, static_cast<std::int32_t>(sizeof(Record)), &stream);
        return value;
    }
    void skip(std::int32_t count) { streamSeek(&stream, count, seekFromCurrent); }
    std::int32_t tell() { return streamTell(&stream); }
    // Seeks to `position` from the start, back or forth; a position beyond what 32 bits address
    // stops there (the stream itself stops at the end of the file).
    void seekTo(std::int64_t position) {
        streamSeek(&stream, static_cast<std::int32_t>(std::clamp<std::int64_t>(position, 0, INT32_MAX)),
                   seekFromStart);
    }
};

// What the module has allocated for pattern cells and sample data, against maxModuleBytes.
struct MemoryBudget {
    std::uint64_t used = 0;

    // Takes `bytes` for `what`; false with the reason when that would pass the limit.
    bool take(std::uint64_t bytes, const std::string& what, std::string& error) {
        if (bytes > maxModuleBytes - used) {
            error = what + " would take the module past " + std::to_string(maxModuleBytes >> 20) +
                    " MiB of pattern cells and sample data";
            return false;
        }
        used += bytes;
        return true;
    }
};

bool fail(std::string& error, std::string reason) {
    error = std::move(reason);
    return false;
}

PatternCell readCell(Reader& in) {
    PatternCell cell;
    const std::uint8_t first = in.u8();
    if (first & xmfile::packedCellFlag) {
        // A packed cell: the bits say which fields follow.
        if (first & xmfile::cellHasNote) cell.note = in.u8();
        if (first & xmfile::cellHasInstrument) cell.instrument = in.u8();
        if (first & xmfile::cellHasVolume) cell.volumeColumn = in.u8();
        if (first & xmfile::cellHasEffect) cell.effectType = in.u8();
        if (first & xmfile::cellHasParameter) cell.effectParameter = in.u8();
    } else {
        cell.note = first;
        cell.instrument = in.u8();
        cell.volumeColumn = in.u8();
        cell.effectType = in.u8();
        cell.effectParameter = in.u8();
    }
    if (cell.note == xmfile::keyOffNote) {
        cell.note = keyOffNote;
    } else if (cell.note > xmfile::keyOffNote && cell.note != keyOffNote) {
        cell.note = 0; // not a note: the sample map has 96 entries
    }
    if (cell.instrument > xmfile::lastInstrument) {
        cell.instrument = 0;
    }
    return cell;
}

std::unique_ptr<PatternCell[]> emptyCells(std::int32_t channels, std::int32_t rows) {
    return std::make_unique<PatternCell[]>(static_cast<std::size_t>(channels) *
                                           static_cast<std::size_t>(rows));
}

std::uint64_t cellBytes(std::int32_t channels, std::int32_t rows) {
    return std::uint64_t{sizeof(PatternCell)} * static_cast<std::uint64_t>(channels) *
           static_cast<std::uint64_t>(rows);
}

bool readPatterns(Module& module, Reader& in, std::int32_t filePatternCount, MemoryBudget& budget,
                  std::string& error) {
    for (std::int32_t p = 0; p < filePatternCount; ++p) {
        noteReading(in.stream, FilePart::Pattern, p);
        const auto header = in.record<xmfile::PatternHeader>();
        const std::int32_t fileRows = header.rows.value();
        const std::uint16_t packedSize = header.packedSize.value();
        Pattern& pattern = module.patterns[p];
        // A pattern of no rows would leave the replay nothing to read: it plays as empty rows.
        pattern.rows = fileRows == 0 ? defaultPatternRows : fileRows;
        if (!budget.take(cellBytes(module.channelCount, pattern.rows), "pattern " + std::to_string(p),
                         error)) {
            return false;
        }
        pattern.cells = emptyCells(module.channelCount, pattern.rows);
        if (packedSize == 0) {
            continue;
        }
        const std::int32_t cellCount = module.channelCount * fileRows;
        for (std::int32_t c = 0; c < cellCount; ++c) {
            pattern.cells[c] = readCell(in);
        }
    }
    for (std::int32_t p = filePatternCount; p < module.usedPatternCount; ++p) {
        if (!budget.take(cellBytes(module.channelCount, defaultPatternRows), "pattern " + std::to_string(p),
                         error)) {
            return false;
        }
        module.patterns[p].rows = defaultPatternRows;
        module.patterns[p].cells = emptyCells(module.channelCount, defaultPatternRows);
    }
    return true;
}

// Keeps an envelope within what the replay can follow: at most 12 points, values up to 64, ticks
// that never go back, sustain and loop points among the points. Anything else switches a part off.
void boundEnvelope(std::array<EnvelopePoint, maxEnvelopePoints>& points, std::uint8_t& count,
                   std::uint8_t sustain, std::uint8_t loopStart, std::uint8_t loopEnd, std::uint8_t& type) {
    count = std::min<std::uint8_t>(count, maxEnvelopePoints);
    for (EnvelopePoint& point : points) {
        point.y = std::min(point.y, maxEnvelopeValue);
    }
    if (count < 2) {
        type = 0;
        return;
    }
    for (std::uint8_t i = 1; i < count; ++i) {
        if (points[i].x < points[i - 1].x) {
            type = 0;
            return;
        }
    }
    if (sustain >= count) {
        type &= static_cast<std::uint8_t>(~EnvelopeSustain);
    }
    if (loopStart >= count || loopEnd >= count) {
        type &= static_cast<std::uint8_t>(~EnvelopeLoop);
    }
}

void copyEnvelope(const xmfile::Le16 (&file)[2 * xmfile::envelopePoints],
                  std::array<EnvelopePoint, maxEnvelopePoints>& points) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i].x = file[2 * i].value();
        points[i].y = file[2 * i + 1].value();
    }
}

void readInstrumentHeader(Reader& in, Instrument& instrument) {
    // The sample header size is not read: every sample header is taken as 40 bytes.
    const auto header = in.record<xmfile::InstrumentSamplesHeader>();
    std::copy(std::begin(header.sampleMap), std::end(header.sampleMap), instrument.sampleMap.begin());
    copyEnvelope(header.volumeEnvelope, instrument.volumeEnvelope);
    copyEnvelope(header.panningEnvelope, instrument.panningEnvelope);
    instrument.volumePointCount = header.volumePointCount;
    instrument.panningPointCount = header.panningPointCount;
    instrument.volumeSustainPoint = header.volumeSustainPoint;
    instrument.volumeLoopStartPoint = header.volumeLoopStartPoint;
    instrument.volumeLoopEndPoint = header.volumeLoopEndPoint;
    instrument.panningSustainPoint = header.panningSustainPoint;
    instrument.panningLoopStartPoint = header.panningLoopStartPoint;
    instrument.panningLoopEndPoint = header.panningLoopEndPoint;
    instrument.volumeType = header.volumeType;
    instrument.panningType = header.panningType;
    instrument.vibratoType = header.vibratoType;
    instrument.vibratoSweep = header.vibratoSweep;
    instrument.vibratoDepth = header.vibratoDepth;
    instrument.vibratoRate = header.vibratoRate;
    instrument.fadeout = static_cast<std::uint16_t>(header.fadeout.value() * 2u);
    boundEnvelope(instrument.volumeEnvelope, instrument.volumePointCount, instrument.volumeSustainPoint,
                  instrument.volumeLoopStartPoint, instrument.volumeLoopEndPoint, instrument.volumeType);
    boundEnvelope(instrument.panningEnvelope, instrument.panningPointCount, instrument.panningSustainPoint,
                  instrument.panningLoopStartPoint, instrument.panningLoopEndPoint, instrument.panningType);
}

// Loop fields within the sample: without a loop the loop is the whole sample; a loop that
// starts past the end is no loop; one that runs past the end is cut there.
void boundLoop(Sample& sample) {
    if (sample.loopMode != LoopNone && sample.loopStart >= sample.length) {
        sample.loopMode = LoopNone;
    }
    if (sample.loopMode == LoopNone) {
        sample.loopStart = 0;
        sample.loopLength = sample.length;
    } else {
        sample.loopLength = std::min(sample.loopLength, sample.length - sample.loopStart);
    }
}

void readSampleHeader(Reader& in, Sample& sample) {
    const auto header = in.record<xmfile::SampleHeader>();
    sample.savedSample = noSavedSample;
    sample.length = header.length.value();
    sample.loopStart = header.loopStart.value();
    sample.loopLength = header.loopLength.value();
    sample.volume = header.volume; // the voice bounds it
    sample.finetune = header.finetune;
    sample.loopMode = LoopNone;
    sample.sampleBits = 8;
    if (header.type & xmfile::sampleLoopForward) sample.loopMode = LoopForward;
    if (header.type & xmfile::sampleLoopPingPong) sample.loopMode = LoopPingPong;
    if (header.type & xmfile::sample16Bit) sample.sampleBits = 16;
    sample.fileBits = sample.sampleBits;
    if (sample.loopMode == LoopNone) {
        sample.loopStart = 0;
        sample.loopLength = sample.length;
    }
    if (sample.sampleBits == 16) {
        sample.length >>= 1;
        sample.loopStart >>= 1;
        sample.loopLength >>= 1;
    }
    if (sample.loopLength == 0) {
        sample.loopStart = 0;
        sample.loopLength = sample.length;
        sample.loopMode = LoopNone;
    }
    sample.panning = header.panning;
    sample.relativeNote = header.relativeNote;
    std::copy(std::begin(header.name), std::end(header.name), sample.name.begin());
    boundLoop(sample);
}

std::int64_t dataBytes(const Sample& sample) {
    return static_cast<std::int64_t>(std::uint64_t{sample.sampleBits} * sample.length / 8);
}

void deltaDecode(std::int16_t* data, std::uint32_t length) {
    std::uint16_t sum = 0;
    for (std::uint32_t k = 0; k < length; ++k) {
        sum = static_cast<std::uint16_t>(sum + static_cast<std::uint16_t>(data[k]));
        data[k] = static_cast<std::int16_t>(sum);
    }
}

void readSampleData(SampleDataHook hook, Reader& in, Sample& sample, std::int32_t instrumentIndex,
                    std::int32_t sampleIndex) {
    // Bounded by the module's memory budget before we get here. Where the file ends early the
    // zeroes that stay in the buffer decode as they would from a file padded with zeroes.
    const auto byteCount = static_cast<std::int32_t>(dataBytes(sample));
    const std::size_t bufferBytes = 2 * std::size_t{sample.length} + 2 * sampleGuardElements;
    sample.data = std::make_unique<std::int16_t[]>(sample.length + sampleGuardElements);
    // 16-bit data goes straight into place; 8-bit data is staged and widened.
    std::vector<std::uint8_t> staging(sample.sampleBits == 8 ? bufferBytes : 0);
    std::uint8_t* target =
        sample.sampleBits == 8 ? staging.data() : reinterpret_cast<std::uint8_t*>(sample.data.get());
    if (hook) {
        hook(target, byteCount, sample.sampleBits, instrumentIndex, sampleIndex);
        in.skip(byteCount);
    } else {
        in.bytes(target, byteCount);
    }
    if (sample.sampleBits == 8) {
        for (std::uint32_t k = 0; k < sample.length; ++k) {
            sample.data[k] = static_cast<std::int16_t>(static_cast<std::uint16_t>(staging[k] << 8));
        }
        sample.sampleBits = 16;
    }
    if (!hook) {
        deltaDecode(sample.data.get(), sample.length);
    }
    applyLoopGuard(sample);
}

bool readInstruments(Module& module, Reader& in, MemoryBudget& budget, SampleDataHook hook,
                     std::string& error) {
    for (std::int32_t i = 0; i < module.instrumentCount; ++i) {
        Instrument& instrument = module.instruments[i];
        noteReading(in.stream, FilePart::Instrument, i + 1);
        const std::int32_t start = in.tell();
        const auto header = in.record<xmfile::InstrumentHeader>();
        const std::int64_t end = std::int64_t{start} + header.headerSize.value();
        const std::uint16_t sampleCount = header.sampleCount.value();
        std::copy(std::begin(header.name), std::end(header.name), instrument.name.begin());
        const std::string name = "instrument " + std::to_string(i + 1);
        if (sampleCount > maxSamplesPerInstrument) {
            return fail(error, name + " has " + std::to_string(sampleCount) + " samples, more than " +
                                   std::to_string(maxSamplesPerInstrument));
        }
        instrument.samples.fill(&emptySample);
        if (sampleCount == 0) {
            in.seekTo(end);
            continue;
        }
        readInstrumentHeader(in, instrument);
        // The header may be shorter than what was read: the sample headers start where it says.
        in.seekTo(end);
        // The slots own their samples from here on, so a later failure still frees them.
        instrument.sampleCount = sampleCount;
        for (std::int32_t j = 0; j < sampleCount; ++j) {
            instrument.samples[j] = std::make_unique<Sample>().release();
            Sample& sample = *instrument.samples[j];
            readSampleHeader(in, sample);
            const std::uint64_t memory = 2 * (std::uint64_t{sample.length} + sampleGuardElements);
            if (sample.length != 0 &&
                !budget.take(memory, name + " sample " + std::to_string(j + 1), error)) {
                return false;
            }
        }
        noteReading(in.stream, FilePart::InstrumentSamples, i + 1);
        for (std::int32_t j = 0; j < sampleCount; ++j) {
            Sample& sample = *instrument.samples[j];
            if (sample.length != 0) {
                readSampleData(hook, in, sample, i, j);
            }
        }
    }
    return true;
}

} // namespace

void applyLoopGuard(Sample& sample) {
    if (!sample.data) {
        return;
    }
    const std::uint32_t guard = sample.loopStart + sample.loopLength;
    if (sample.savedSample != noSavedSample) {
        sample.data[guard] = static_cast<std::int16_t>(sample.savedSample);
    }
    sample.savedSample = sample.data[guard];
    sample.data[guard] =
        sample.loopMode == LoopPingPong ? sample.data[guard - 1] : sample.data[sample.loopStart];
}

bool loadXm(Module& module, Stream& stream, std::string& error, SampleDataHook hook) {
    Reader in{stream};
    streamSeek(&stream, 0, seekFromStart);
    std::array<char, xmfile::signatureLength> head{};
    in.bytes(head.data(), static_cast<std::int32_t>(head.size()));
    for (std::size_t i = 0; i < head.size(); ++i) {
        if (head[i] != xmfile::signature[i]) {
            return fail(error, "not an XM module: byte " + std::to_string(i) + " of the signature differs");
        }
    }
    // The names and version between the signature and the header size.
    xmfile::Header header{};
    const auto namesStart = reinterpret_cast<std::uint8_t*>(&header) + xmfile::signatureLength;
    in.bytes(namesStart, static_cast<std::int32_t>(xmfile::headerSizeOffset - xmfile::signatureLength));
    std::copy(std::begin(header.moduleName), std::end(header.moduleName), module.title.begin());
    std::copy(std::begin(header.trackerName), std::end(header.trackerName), module.trackerName.begin());
    module.formatVersion = header.version.value();
    module.initialGlobalVolume = 64;

    // The header from its size field on: what a shorter header lacks reads as what follows it,
    // as the file states it, until the seek to the patterns.
    streamSeek(&stream, static_cast<std::int32_t>(xmfile::headerSizeOffset), seekFromStart);
    const auto fieldsStart = reinterpret_cast<std::uint8_t*>(&header) + xmfile::headerSizeOffset;
    in.bytes(fieldsStart, static_cast<std::int32_t>(sizeof(header) - xmfile::headerSizeOffset));
    const std::uint32_t headerSize = header.headerSize.value();
    module.songLength = static_cast<std::int16_t>(header.songLength.value());
    module.restartPosition = static_cast<std::int16_t>(header.restartPosition.value());
    const std::uint16_t channelCount = header.channelCount.value();
    const std::uint16_t filePatternCount = header.patternCount.value();
    const std::uint16_t instrumentCount = header.instrumentCount.value();
    module.songFlags = header.flags.value();
    module.defaultSpeed = static_cast<std::int16_t>(header.defaultSpeed.value());
    module.defaultBpm = static_cast<std::int16_t>(header.defaultBpm.value());
    std::copy(std::begin(header.orderTable), std::end(header.orderTable), module.orderTable.begin());
    // Exactly where the header says the patterns start, also before the end of the order table.
    in.seekTo(std::int64_t{xmfile::headerSizeOffset} + headerSize);

    if (channelCount > maxChannels) {
        return fail(error, "channel count " + std::to_string(channelCount) + " is above " +
                               std::to_string(maxChannels));
    }
    if (header.songLength.value() > maxSongLength) {
        return fail(error, "song length " + std::to_string(header.songLength.value()) + " is above " +
                               std::to_string(maxSongLength) + ", the size of the order table");
    }
    module.channelCount = static_cast<std::int16_t>(channelCount);
    module.instrumentCount = static_cast<std::int16_t>(instrumentCount);
    // The order entry played after the last one must exist.
    if (module.restartPosition < 0 || module.restartPosition >= module.songLength) {
        module.restartPosition = 0;
    }
    // Every tick must last at least a frame: a header tempo of 0 or less plays at 125 BPM.
    if (module.defaultBpm < 1) {
        module.defaultBpm = 125;
    }

    module.usedPatternCount = 0;
    for (std::int32_t i = 0; i < module.songLength; ++i) {
        module.usedPatternCount = std::max<std::int32_t>(module.usedPatternCount,
                                                         module.orderTable[static_cast<std::size_t>(i)] + 1);
    }
    module.patternCount = std::max<std::int32_t>(module.usedPatternCount, filePatternCount);
    module.patterns = std::make_unique<Pattern[]>(static_cast<std::size_t>(module.patternCount));
    MemoryBudget budget;
    if (!readPatterns(module, in, filePatternCount, budget, error)) {
        return false;
    }
    // A negative count (16-bit signed in the song) loads no instruments.
    module.instruments = std::make_unique<Instrument[]>(
        static_cast<std::size_t>(std::max<std::int32_t>(module.instrumentCount, 0)));
    return readInstruments(module, in, budget, hook, error);
}
