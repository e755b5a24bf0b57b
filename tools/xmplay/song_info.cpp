// The --info report: header, orders, patterns, instruments and samples of a loaded module.
#include "tools/xmplay/song_info.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "music/player.h"
#include "music/song_scan.h"
#include "music/xm_format.h"
#include "music/xm_loader.h"
#include "tools/xmplay/module_file.h"
#include "tools/xmplay/status_line.h"

namespace {

constexpr int ordersPerLine = 16;

struct HeaderText {
    std::string title;
    std::string tracker;
    std::uint16_t version = 0;
};

// Printable text of a blank- or zero-padded field.
std::string fieldText(const char (&field)[xmfile::nameLength]) {
    std::string text;
    for (const char byte : field) {
        const auto c = static_cast<unsigned char>(byte);
        text.push_back(c >= 32 && c < 127 ? static_cast<char>(c) : ' ');
    }
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

HeaderText readHeaderText(const std::string& path) {
    // The text fields of the file header, which the loaded song does not keep.
    xmfile::Header header{};
    std::ifstream file(path, std::ios::binary);
    file.read(reinterpret_cast<char*>(&header), static_cast<std::streamsize>(sizeof(header)));
    HeaderText text;
    text.title = fieldText(header.moduleName);
    text.tracker = fieldText(header.trackerName);
    text.version = header.version.value();
    return text;
}

// The bits per sample point as stored in the file; the loader widens everything to 16.
std::array<std::uint8_t, maxInstrumentRecords * maxSamplesPerInstrument> fileSampleBits{};

// Records the bits and leaves the data zero: the report needs no sound.
void recordSampleBits(std::uint8_t*, std::int32_t, std::uint8_t sampleBits, std::int32_t instrumentIndex,
                      std::int32_t sampleIndex) {
    const std::int64_t slot = std::int64_t{instrumentIndex} * maxSamplesPerInstrument + sampleIndex;
    if (slot >= 0 && slot < static_cast<std::int64_t>(fileSampleBits.size())) {
        fileSampleBits[static_cast<std::size_t>(slot)] = sampleBits;
    }
}

const char* loopName(std::uint8_t loopMode) {
    switch (loopMode) {
    case LoopForward:
        return "forward loop";
    case LoopPingPong:
        return "ping-pong loop";
    default:
        return "no loop";
    }
}

std::int32_t notesIn(const Pattern& pattern, std::int32_t channels) {
    if (!pattern.cells) return 0;
    const std::int64_t cells = std::int64_t{pattern.rows} * channels;
    return static_cast<std::int32_t>(std::count_if(pattern.cells.get(), pattern.cells.get() + cells,
                                                   [](const PatternCell& cell) { return cell.note != 0; }));
}

void printHeader(const Song& song, const std::string& path, std::int32_t rate, std::ostream& out) {
    const HeaderText text = readHeaderText(path);
    std::error_code ignored;
    const auto bytes = std::filesystem::file_size(path, ignored);
    const SongScan scan = scanSong(song, rate, 1, INT64_MAX);
    char line[256];
    std::snprintf(line, sizeof line, "File         %s (%llu bytes)\n", path.c_str(),
                  static_cast<unsigned long long>(bytes));
    out << line;
    out << "Title        " << text.title << "\n";
    out << "Tracker      " << text.tracker << "\n";
    std::snprintf(line, sizeof line, "Version      %d.%02d\n", text.version >> 8, text.version & 0xFF);
    out << line;
    out << "Channels     " << song.channelCount << "\n";
    out << "Orders       " << song.songLength << ", restart at " << song.restartPosition << "\n";
    out << "Patterns     " << song.patternCount << "\n";
    out << "Instruments  " << song.instrumentCount << "\n";
    out << "Tempo        speed " << song.defaultSpeed << ", " << song.defaultBpm << " BPM\n";
    out << "Frequencies  " << ((song.songFlags & linearFrequencyFlag) ? "linear" : "Amiga") << "\n";
    out << "Length       " << formatTime(static_cast<double>(scan.frames) / rate) << " (" << scan.rows
        << " rows, " << scan.ticks << " ticks" << (scan.ended ? "" : ", cut at the scan's bound") << ")\n";
}

void printOrders(const Song& song, std::ostream& out) {
    out << "\nOrder table\n";
    const std::int32_t count = std::clamp<std::int32_t>(song.songLength, 0, 256);
    char entry[16];
    for (std::int32_t i = 0; i < count; ++i) {
        if (i % ordersPerLine == 0) {
            std::snprintf(entry, sizeof entry, "  %3d:", i);
            out << entry;
        }
        std::snprintf(entry, sizeof entry, " %3d", song.orderTable[static_cast<std::size_t>(i)]);
        out << entry;
        if (i % ordersPerLine == ordersPerLine - 1 || i == count - 1) out << "\n";
    }
}

void printPatterns(const Song& song, std::ostream& out) {
    out << "\nPatterns (rows, cells with a note)\n";
    char line[64];
    for (std::int32_t p = 0; p < song.patternCount; ++p) {
        const Pattern& pattern = song.patterns[p];
        std::snprintf(line, sizeof line, "  %3d: %3d rows, %5d notes\n", p, pattern.rows,
                      notesIn(pattern, song.channelCount));
        out << line;
    }
}

void printInstruments(const Song& song, std::ostream& out) {
    out << "\nInstruments and samples\n";
    char line[256];
    for (std::int32_t i = 0; i < song.instrumentCount; ++i) {
        const Instrument& instrument = song.instruments[i];
        std::snprintf(line, sizeof line, "  %3d: %d sample%s%s%s\n", i + 1, instrument.sampleCount,
                      instrument.sampleCount == 1 ? "" : "s",
                      (instrument.volumeType & EnvelopeOn) ? ", volume envelope" : "",
                      (instrument.panningType & EnvelopeOn) ? ", panning envelope" : "");
        out << line;
        for (std::int32_t s = 0; s < instrument.sampleCount; ++s) {
            const Sample& sample = *instrument.samples[static_cast<std::size_t>(s)];
            if (sample.length == 0) {
                std::snprintf(line, sizeof line, "       %2d: empty\n", s);
                out << line;
                continue;
            }
            const int bits = fileSampleBits[static_cast<std::size_t>(i * maxSamplesPerInstrument + s)];
            std::snprintf(line, sizeof line, "       %2d: %u points, %d-bit, %s", s, sample.length, bits,
                          loopName(sample.loopMode));
            out << line;
            if (sample.loopMode == LoopForward || sample.loopMode == LoopPingPong) {
                std::snprintf(line, sizeof line, " %u to %u", sample.loopStart,
                              sample.loopStart + sample.loopLength);
                out << line;
            }
            std::snprintf(line, sizeof line, ", volume %d, finetune %d, relative note %d, panning %d\n",
                          sample.volume, sample.finetune, sample.relativeNote, sample.panning);
            out << line;
        }
    }
}

struct SongFree {
    void operator()(Song* song) const { freeSong(song); }
};

} // namespace

bool printSongInfo(const std::string& path, std::int32_t rate, std::ostream& out, std::string& error,
                   std::int64_t& missingBytes) {
    fileSampleBits.fill(0);
    std::unique_ptr<Song, SongFree> song(loadModuleFile(path, recordSampleBits, error, &missingBytes));
    if (!song) return false;
    printHeader(*song, path, rate, out);
    printOrders(*song, out);
    printPatterns(*song, out);
    printInstruments(*song, out);
    return true;
}
