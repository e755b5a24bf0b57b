// The --info report: header, orders, patterns, instruments and samples of a loaded module.
#include "tools/xmplay/song_info.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "tools/xmplay/status_line.h"
#include "tools/xmplay/terminal_view.h"

namespace {

// Sixteen order entries go on each line of the table; with 40 orders, lines start at entries 0, 16
// and 32, and the last line holds eight.
constexpr int ordersPerLine = 16;

// The library's frame count for `loops` passes at `rate`, divided by the rate: 1,323,000 frames at
// 44100 give 30 seconds. When the library cannot give a length the result is 0, and the header
// shows 0:00.
double lengthSeconds(const TxmModule* song, std::int32_t rate, std::int32_t loops) {
    std::int64_t frames = 0;
    return txmGetLength(song, rate, loops, &frames) == TxmOk ? static_cast<double>(frames) / rate : 0.0;
}

const char* loopName(const TxmSampleInfo& sample) {
    // A loop length of 0 means no loop, whatever pingPong holds.
    if (sample.loopLength == 0) return "no loop";
    return sample.pingPong ? "ping-pong loop" : "forward loop";
}

// Counts cells with a non-zero note, row by row. The result is 0 when the row count cannot be
// read, and a row that fails to read ends the count with the notes found so far.
std::int32_t notesIn(const TxmModule* song, std::int32_t pattern, std::int32_t channels) {
    std::int32_t rows = 0;
    if (txmGetPatternRows(song, pattern, &rows) != TxmOk) return 0;
    // One cell per channel: the same count is passed to every row read.
    std::vector<TxmCell> cells(static_cast<std::size_t>(channels));
    std::int32_t notes = 0;
    for (std::int32_t row = 0; row < rows; ++row) {
        if (txmGetPatternRow(song, pattern, row, cells.data(), channels) != TxmOk) break;
        notes += static_cast<std::int32_t>(
            std::count_if(cells.begin(), cells.end(), [](const TxmCell& cell) { return cell.note != 0; }));
    }
    return notes;
}

void printHeader(const TxmModuleInfo& info, const std::string& path, double seconds, std::ostream& out) {
    // Reading the size through an error_code keeps a missing or unreadable file from throwing, so
    // the header is still printed.
    std::error_code ignored;
    const auto bytes = std::filesystem::file_size(path, ignored);
    char line[256];
    // The fixed buffer cuts a very long path short instead of overflowing.
    std::snprintf(line, sizeof line, "File         %s (%llu bytes)\n", path.c_str(),
                  static_cast<unsigned long long>(bytes));
    out << line;
    out << "Title        " << printableText(info.title) << "\n";
    out << "Tracker      " << printableText(info.tracker) << "\n";
    // The high byte is the major version and the low byte the minor one: 0x0104 prints "1.04".
    std::snprintf(line, sizeof line, "Version      %d.%02d\n", info.formatVersion >> 8,
                  info.formatVersion & 0xFF);
    out << line;
    out << "Channels     " << info.channels << "\n";
    out << "Orders       " << info.orders << ", restart at " << info.restartOrder << "\n";
    out << "Patterns     " << info.patterns << "\n";
    out << "Instruments  " << info.instruments << "\n";
    out << "Tempo        speed " << info.defaultSpeed << ", " << info.defaultBpm << " BPM\n";
    out << "Frequencies  " << (info.linearFrequencies ? "linear" : "Amiga") << "\n";
    out << "Length       " << formatTime(seconds) << "\n";
}

// Each line starts with the index of its first entry. A line ends after its sixteenth entry or
// after the last one, so a short final line still gets its newline. With no orders, only the
// heading is printed.
void printOrders(const TxmModule* song, const TxmModuleInfo& info, std::ostream& out) {
    out << "\nOrder table\n";
    char entry[16];
    for (std::int32_t i = 0; i < info.orders; ++i) {
        std::int32_t pattern = 0;
        // If the read fails, `pattern` keeps 0 and 0 is printed.
        txmGetOrderPattern(song, i, &pattern);
        if (i % ordersPerLine == 0) {
            std::snprintf(entry, sizeof entry, "  %3d:", i);
            out << entry;
        }
        std::snprintf(entry, sizeof entry, " %3d", pattern);
        out << entry;
        if (i % ordersPerLine == ordersPerLine - 1 || i == info.orders - 1) out << "\n";
    }
}

void printPatterns(const TxmModule* song, const TxmModuleInfo& info, std::ostream& out) {
    out << "\nPatterns (rows, cells with a note)\n";
    char line[64];
    for (std::int32_t p = 0; p < info.patterns; ++p) {
        std::int32_t rows = 0;
        // `rows` stays 0 when the library cannot give the count; the notes are counted by a
        // separate read.
        txmGetPatternRows(song, p, &rows);
        std::snprintf(line, sizeof line, "  %3d: %3d rows, %5d notes\n", p, rows,
                      notesIn(song, p, info.channels));
        out << line;
    }
}

void printSample(const TxmSampleInfo& sample, std::int32_t index, std::ostream& out) {
    char line[256];
    // An empty sample shows only its index and, below, its name.
    if (sample.length == 0) {
        std::snprintf(line, sizeof line, "       %2d: empty", index);
        out << line;
    } else {
        std::snprintf(line, sizeof line, "       %2d: %u points, %d-bit, %s", index, sample.length,
                      sample.bits, loopName(sample));
        out << line;
        if (sample.loopLength != 0) {
            // The span prints as start to start plus length: loopStart 100 and loopLength 50 print
            // "100 to 150".
            std::snprintf(line, sizeof line, " %u to %u", sample.loopStart,
                          sample.loopStart + sample.loopLength);
            out << line;
        }
        std::snprintf(line, sizeof line, ", volume %d, finetune %d, relative note %d, panning %d",
                      sample.volume, sample.finetune, sample.relativeNote, sample.panning);
        out << line;
    }
    // The name follows both empty and non-empty samples, and only when it is not blank.
    if (sample.name[0] != '\0') out << "  \"" << printableText(sample.name) << "\"";
    out << "\n";
}

void printInstruments(const TxmModule* song, const TxmModuleInfo& info, std::ostream& out) {
    out << "\nInstruments and samples\n";
    char line[256];
    // Instruments count from 1 and their samples from 0. An instrument that cannot be read is
    // skipped with all its samples, so the numbers shown can have gaps.
    for (std::int32_t i = 1; i <= info.instruments; ++i) {
        TxmInstrumentInfo instrument{};
        if (txmGetInstrumentInfo(song, i, &instrument) != TxmOk) continue;
        // "1 sample" or "3 samples"; each envelope is named only when the instrument has one.
        std::snprintf(line, sizeof line, "  %3d: %d sample%s%s%s", i, instrument.samples,
                      instrument.samples == 1 ? "" : "s",
                      instrument.volumeEnvelope ? ", volume envelope" : "",
                      instrument.panningEnvelope ? ", panning envelope" : "");
        out << line;
        if (instrument.name[0] != '\0') out << "  \"" << printableText(instrument.name) << "\"";
        out << "\n";
        for (std::int32_t s = 0; s < instrument.samples; ++s) {
            TxmSampleInfo sample{};
            if (txmGetSampleInfo(song, i, s, &sample) == TxmOk) printSample(sample, s, out);
        }
    }
}

} // namespace

void printSongInfo(const TxmModule* song, const std::string& path, std::int32_t rate, std::int32_t loops,
                   std::ostream& out) {
    TxmModuleInfo info{};
    // Nothing at all is printed when the module's info cannot be read.
    if (txmGetModuleInfo(song, &info) != TxmOk) return;
    printHeader(info, path, lengthSeconds(song, rate, loops), out);
    printOrders(song, info, out);
    printPatterns(song, info, out);
    printInstruments(song, info, out);
}

InfoRecord songInfoRecord(const TxmModule* song, const std::string& path, std::int32_t rate,
                          std::int32_t loops) {
    InfoRecord record;
    TxmModuleInfo info{};
    // On failure the record is returned as default-constructed, with an empty file name.
    if (txmGetModuleInfo(song, &info) != TxmOk) return record;
    record.file = path;
    record.title = info.title;
    record.tracker = info.tracker;
    record.channels = info.channels;
    record.orders = info.orders;
    record.patterns = info.patterns;
    record.seconds = lengthSeconds(song, rate, loops);
    // Skipped instruments leave no entry, so an index in record.instruments matches the instrument
    // number minus one only while none has failed.
    for (std::int32_t i = 1; i <= info.instruments; ++i) {
        TxmInstrumentInfo instrument{};
        if (txmGetInstrumentInfo(song, i, &instrument) != TxmOk) continue;
        InfoInstrument& kept = record.instruments.emplace_back();
        kept.name = instrument.name;
        for (std::int32_t s = 0; s < instrument.samples; ++s) {
            TxmSampleInfo sample{};
            if (txmGetSampleInfo(song, i, s, &sample) == TxmOk) kept.samples.push_back({sample.name});
        }
    }
    // Every warning the library holds for the module, in the library's order.
    for (std::int32_t w = 0; w < txmWarningCount(song); ++w)
        record.warnings.emplace_back(txmWarningText(song, w, nullptr));
    return record;
}
