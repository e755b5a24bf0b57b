// Serialises a Module into the bytes of an Extended Module (XM) file.
#include "tools/module/xm_writer.h"

#include <algorithm>

#include "music/module/effect_codes.h"
#include "music/module/xm_format.h"

namespace {

using xmfile::envelopePoints;

void put8(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFFu));
}

void put16(std::vector<std::uint8_t>& out, unsigned value) {
    put8(out, value);
    put8(out, value >> 8);
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xFFFFu);
    put16(out, value >> 16);
}

// Names are blank-padded text fields; longer names are cut to fit.
void putText(std::vector<std::uint8_t>& out, const std::string& text, std::size_t width, char pad) {
    // Always writes exactly `width` bytes with no terminator, so a name that fills the field has
    // none; "Lead" in a width of 6 with a blank pad becomes "Lead" plus two blanks.
    for (std::size_t i = 0; i < width; ++i)
        out.push_back(static_cast<std::uint8_t>(i < text.size() ? text[i] : pad));
}

void putZeros(std::vector<std::uint8_t>& out, std::size_t count) {
    out.insert(out.end(), count, 0);
}

// A flags byte: 1 turns the envelope on, and only from two points up; 2 adds sustain and 4 adds a
// loop. Three points with a sustain point and no loop give 1 | 2 = 3.
std::uint8_t envelopeType(const ModuleEnvelope& envelope) {
    if (envelope.points.size() < 2) return 0;
    std::uint8_t type = 1;
    if (envelope.sustainPoint >= 0) type |= 2;
    if (envelope.loopStartPoint >= 0 && envelope.loopEndPoint >= 0) type |= 4;
    return type;
}

// Checks run in order (point count, strictly rising ticks, values up to 64, then indices), and the
// first failure sets `error`. Negative indices mean "unused" and pass, but a loop start past its
// end fails even when the end is negative.
bool checkEnvelope(const ModuleEnvelope& envelope, const std::string& where, std::string& error) {
    const auto count = static_cast<int>(envelope.points.size());
    if (envelope.points.size() > envelopePoints) {
        error = where + ": more than 12 envelope points";
        return false;
    }
    for (int i = 1; i < count; ++i) {
        if (envelope.points[static_cast<std::size_t>(i)].x <=
            envelope.points[static_cast<std::size_t>(i - 1)].x) {
            error = where + ": envelope ticks must rise from point to point";
            return false;
        }
    }
    for (const ModulePoint& point : envelope.points) {
        if (point.y > 64) {
            error = where + ": envelope value above 64";
            return false;
        }
    }
    const bool pointsValid = envelope.sustainPoint < count && envelope.loopStartPoint < count &&
                             envelope.loopEndPoint < count &&
                             envelope.loopStartPoint <= envelope.loopEndPoint;
    if (!pointsValid) {
        error = where + ": sustain or loop point outside the envelope";
        return false;
    }
    return true;
}

void putEnvelopePoints(std::vector<std::uint8_t>& out, const ModuleEnvelope& envelope) {
    for (std::size_t i = 0; i < envelopePoints; ++i) {
        // Slots past the envelope's own points are filled with a default point, so the table
        // always has envelopePoints entries whatever the count.
        const ModulePoint point = i < envelope.points.size() ? envelope.points[i] : ModulePoint{};
        put16(out, point.x);
        put16(out, point.y);
    }
}

// An unused index (negative) is stored as 0; the type byte from envelopeType is what tells the
// player whether sustain or loop apply.
std::uint8_t pointIndex(int point) {
    return static_cast<std::uint8_t>(std::max(point, 0));
}

bool checkSample(const ModuleSample& sample, const std::string& where, std::string& error) {
    if (sample.bits != 8 && sample.bits != 16) {
        error = where + ": samples are 8 or 16 bits";
        return false;
    }
    if (sample.volume > 64) {
        error = where + ": volume above 64";
        return false;
    }
    // Both the length and the loop bound are summed in 64 bits so they cannot wrap. The doubled
    // length keeps even a 16-bit sample's byte count within a signed 32-bit field, and the same
    // limit applies to 8-bit samples.
    const std::uint64_t length = sample.pcm.size();
    if (length * 2 > 0x7FFFFFFFu) {
        error = where + ": sample too long";
        return false;
    }
    if (sample.loop != ModuleLoop::None &&
        (sample.loopLength == 0 || std::uint64_t{sample.loopStart} + sample.loopLength > length)) {
        error = where + ": loop outside the sample";
        return false;
    }
    return true;
}

// Lengths and loop bounds are counted in elements and stored in bytes: a 16-bit sample of 1000
// elements looped from 200 for 300 writes 2000, 400 and 600. An unlooped sample stores 0 for both
// loop fields.
void putSampleHeader(std::vector<std::uint8_t>& out, const ModuleSample& sample) {
    const std::uint32_t bytesPerElement = sample.bits == 16 ? 2 : 1;
    const bool looped = sample.loop != ModuleLoop::None;
    put32(out, static_cast<std::uint32_t>(sample.pcm.size()) * bytesPerElement);
    put32(out, looped ? sample.loopStart * bytesPerElement : 0);
    put32(out, looped ? sample.loopLength * bytesPerElement : 0);
    put8(out, sample.volume);
    put8(out, static_cast<std::uint8_t>(sample.finetune));
    unsigned type = sample.loop == ModuleLoop::Forward    ? xmfile::sampleLoopForward
                    : sample.loop == ModuleLoop::PingPong ? xmfile::sampleLoopPingPong
                                                          : 0u;
    if (sample.bits == 16) type |= xmfile::sample16Bit;
    put8(out, type);
    put8(out, sample.panning);
    put8(out, static_cast<std::uint8_t>(sample.relativeNote));
    // Reserved byte between relative note and name.
    put8(out, 0);
    putText(out, sample.name, sizeof(xmfile::SampleHeader::name), ' ');
}

// Everything is validated before the first byte is appended, so a rejected instrument adds nothing
// to `out`. `number` is only used in messages; writeXm counts from 1.
bool writeInstrument(const ModuleInstrument& instrument, int number, std::vector<std::uint8_t>& out,
                     std::string& error) {
    const std::string where = "instrument " + std::to_string(number) + " (" + instrument.name + ")";
    if (instrument.samples.size() > 16) {
        error = where + ": more than 16 samples";
        return false;
    }
    if (!checkEnvelope(instrument.volumeEnvelope, where, error) ||
        !checkEnvelope(instrument.panningEnvelope, where, error))
        return false;
    for (std::size_t slot : instrument.sampleMap) {
        // With no samples no sample map is written, so its contents are not checked.
        if (!instrument.samples.empty() && slot >= instrument.samples.size()) {
            error = where + ": sample map names a missing sample";
            return false;
        }
    }
    for (const ModuleSample& sample : instrument.samples) {
        if (!checkSample(sample, where + " sample " + sample.name, error)) return false;
    }

    // `start` lets the zero padding further down bring the header up to instrumentHeaderSize,
    // counted from its size field.
    const std::size_t start = out.size();
    // Without samples the header ends after the sample count.
    put32(out, instrument.samples.empty() ? xmfile::emptyInstrumentHeaderSize : xmfile::instrumentHeaderSize);
    putText(out, instrument.name, sizeof(xmfile::InstrumentHeader::name), ' ');
    put8(out, 0);
    put16(out, static_cast<unsigned>(instrument.samples.size()));
    // This early return must match the size written above: the empty form stops right after the
    // sample count.
    if (instrument.samples.empty()) return true;
    put32(out, sizeof(xmfile::SampleHeader));
    // The map is copied byte by byte, each entry an index into this instrument's samples.
    out.insert(out.end(), instrument.sampleMap.begin(), instrument.sampleMap.end());
    putEnvelopePoints(out, instrument.volumeEnvelope);
    putEnvelopePoints(out, instrument.panningEnvelope);
    const ModuleEnvelope& volume = instrument.volumeEnvelope;
    const ModuleEnvelope& panning = instrument.panningEnvelope;
    put8(out, static_cast<unsigned>(volume.points.size()));
    put8(out, static_cast<unsigned>(panning.points.size()));
    put8(out, pointIndex(volume.sustainPoint));
    put8(out, pointIndex(volume.loopStartPoint));
    put8(out, pointIndex(volume.loopEndPoint));
    put8(out, pointIndex(panning.sustainPoint));
    put8(out, pointIndex(panning.loopStartPoint));
    put8(out, pointIndex(panning.loopEndPoint));
    put8(out, envelopeType(volume));
    put8(out, envelopeType(panning));
    put8(out, instrument.vibratoType);
    put8(out, instrument.vibratoSweep);
    put8(out, instrument.vibratoDepth);
    put8(out, instrument.vibratoRate);
    put16(out, instrument.fadeout);
    putZeros(out, start + xmfile::instrumentHeaderSize - out.size());

    // All sample headers come first, then the data of each sample in the same order.
    for (const ModuleSample& sample : instrument.samples)
        putSampleHeader(out, sample);
    for (const ModuleSample& sample : instrument.samples)
        encodeSampleData(sample, out);
    return true;
}

// Cells are packed into a scratch vector and appended only after every check has passed, so a
// failing pattern leaves `out` as it was.
bool writePattern(const ModulePattern& pattern, int number, int channels, std::vector<std::uint8_t>& out,
                  std::string& error) {
    const std::string where = "pattern " + std::to_string(number);
    if (pattern.rows < 1 || pattern.rows > 256) {
        error = where + ": rows must be 1 to 256";
        return false;
    }
    // Cells are stored row by row, so a 64-row pattern in a 10-channel module must hold 640 cells.
    if (pattern.channels != channels ||
        pattern.cells.size() != static_cast<std::size_t>(pattern.rows) * static_cast<std::size_t>(channels)) {
        error = where + ": cell count does not match the module's channels";
        return false;
    }
    std::vector<std::uint8_t> packed;
    for (const ModuleCell& cell : pattern.cells) {
        if (cell.note > moduleKeyOff || cell.instrument > xmfile::lastInstrument ||
            cell.effectType > lastEffectType) {
            error = where + ": cell value out of range";
            return false;
        }
        packCell(cell, packed);
    }
    // A pattern is empty when every cell packed to a bare flag byte, that is, when all five fields
    // of every cell were zero.
    const bool empty =
        std::all_of(packed.begin(), packed.end(), [](std::uint8_t b) { return b == xmfile::packedCellFlag; });
    if (packed.size() > 0xFFFF) {
        error = where + ": packed data above 65535 bytes";
        return false;
    }
    // Pattern header: its length, a packing type of 0, the row count and the packed size.
    put32(out, sizeof(xmfile::PatternHeader));
    put8(out, 0);
    put16(out, static_cast<unsigned>(pattern.rows));
    // An all-empty pattern is stored without data.
    put16(out, empty ? 0u : static_cast<unsigned>(packed.size()));
    if (!empty) out.insert(out.end(), packed.begin(), packed.end());
    return true;
}

} // namespace

// Bit i of the mask marks field i as nonzero. A note of 49 with instrument 1 and nothing else
// gives the flag with mask 3, then 49 and 1: three bytes instead of five. Only when all five
// fields are set would the packed form be longer (six bytes), so the plain five bytes are written
// instead.
void packCell(const ModuleCell& cell, std::vector<std::uint8_t>& out) {
    const std::uint8_t fields[xmfile::cellBytes] = {cell.note, cell.instrument, cell.volumeColumn,
                                                    cell.effectType, cell.effectParameter};
    unsigned mask = 0;
    std::size_t present = 0;
    for (std::size_t i = 0; i < xmfile::cellBytes; ++i) {
        if (fields[i] != 0) {
            mask |= 1u << i;
            ++present;
        }
    }
    if (present == xmfile::cellBytes) {
        out.insert(out.end(), fields, fields + xmfile::cellBytes);
        return;
    }
    out.push_back(static_cast<std::uint8_t>(xmfile::packedCellFlag | mask));
    for (std::size_t i = 0; i < xmfile::cellBytes; ++i) {
        if (fields[i] != 0) out.push_back(fields[i]);
    }
}

void encodeSampleData(const ModuleSample& sample, std::vector<std::uint8_t>& out) {
    // `previous` starts at 0, so the first stored value is the sample value itself.
    std::uint16_t previous = 0;
    for (std::int16_t value : sample.pcm) {
        const auto current = static_cast<std::uint16_t>(value);
        // 8-bit samples keep only the high byte of each 16-bit value, and deltas wrap modulo 256:
        // 0x1200 then 0x1000 store 0x12 then 0xFE. 16-bit deltas wrap modulo 65536: 100 then 90
        // store 100 then 0xFFF6.
        if (sample.bits == 8) {
            const auto high = static_cast<std::uint8_t>(current >> 8);
            put8(out, static_cast<std::uint8_t>(high - static_cast<std::uint8_t>(previous)));
            previous = high;
        } else {
            put16(out, static_cast<std::uint16_t>(current - previous));
            previous = current;
        }
    }
}

// `bytes` is cleared first and the file is built in a local buffer that is moved in only on
// success. Any failure, including one inside a pattern or an instrument, leaves `bytes` empty with
// `error` set.
bool writeXm(const ModuleDescription& module, std::vector<std::uint8_t>& bytes, std::string& error) {
    bytes.clear();
    if (module.channels < 1 || module.channels > 32) {
        error = "channel count must be 1 to 32";
        return false;
    }
    if (module.orders.empty() || module.orders.size() > xmfile::orderTableLength) {
        error = "order list must hold 1 to 256 entries";
        return false;
    }
    if (module.restartPosition < 0 ||
        static_cast<std::size_t>(module.restartPosition) >= module.orders.size()) {
        error = "restart position outside the order list";
        return false;
    }
    if (module.patterns.empty() || module.patterns.size() > 256 || module.instruments.size() > 128) {
        error = "1 to 256 patterns and at most 128 instruments";
        return false;
    }
    // Each order entry is a pattern index, so it must be below the pattern count.
    for (std::uint8_t order : module.orders) {
        if (order >= module.patterns.size()) {
            error = "order list names pattern " + std::to_string(order) + ", which does not exist";
            return false;
        }
    }
    if (module.speed < 1 || module.speed > 31 || module.bpm < 32 || module.bpm > 255) {
        error = "speed must be 1 to 31 and tempo 32 to 255";
        return false;
    }

    // The fixed header fields follow in the format's order, all little-endian.
    std::vector<std::uint8_t> out;
    putText(out, xmfile::signature, xmfile::signatureLength, ' ');
    putText(out, module.name, xmfile::nameLength, ' ');
    put8(out, xmfile::marker);
    putText(out, "tools/module", xmfile::nameLength, ' ');
    put16(out, xmfile::version);
    put32(out, xmfile::standardHeaderSize);
    put16(out, static_cast<unsigned>(module.orders.size()));
    put16(out, static_cast<unsigned>(module.restartPosition));
    put16(out, static_cast<unsigned>(module.channels));
    put16(out, static_cast<unsigned>(module.patterns.size()));
    put16(out, static_cast<unsigned>(module.instruments.size()));
    // The flags word is 1 for linear frequencies and 0 otherwise.
    put16(out, module.linearFrequencies ? 1u : 0u);
    put16(out, static_cast<unsigned>(module.speed));
    put16(out, static_cast<unsigned>(module.bpm));
    out.insert(out.end(), module.orders.begin(), module.orders.end());
    // The order table always takes orderTableLength bytes, and unused entries are zero.
    putZeros(out, xmfile::orderTableLength - module.orders.size());

    // Patterns are written in index order, then instruments, each of which is reported in errors
    // by its number from 1.
    for (std::size_t i = 0; i < module.patterns.size(); ++i) {
        if (!writePattern(module.patterns[i], static_cast<int>(i), module.channels, out, error)) return false;
    }
    for (std::size_t i = 0; i < module.instruments.size(); ++i) {
        if (!writeInstrument(module.instruments[i], static_cast<int>(i + 1), out, error)) return false;
    }
    bytes = std::move(out);
    return true;
}
