// Layout of xmplay's terminal view.
#include "tools/xmplay/terminal_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "tools/xmplay/status_line.h"

namespace {

constexpr std::array<const char*, 12> noteNames = {"C-", "C#", "D-", "D#", "E-", "F-",
                                                   "F#", "G-", "G#", "A-", "A#", "B-"};
constexpr int rowNumberWidth = 4; // "12 |"
constexpr int headerLines = 5;    // name, position, channel numbers, bars, rule
constexpr int cellWidth = channelColumnWidth - 1;
constexpr char keyHelp[] = "space pause  arrows seek  n/p file  +/- gain  1-0 mute  </> scroll  q quit";

char hexDigit(int value) {
    return "0123456789ABCDEF"[value & 15];
}

std::string hexByte(int value) {
    return {hexDigit(value >> 4), hexDigit(value)};
}

std::string noteText(std::uint8_t note) {
    if (note == 97) return "===";
    if (note < 1 || note > 96) return "...";
    return noteNames[static_cast<std::size_t>((note - 1) % 12)] +
           std::string(1, static_cast<char>('0' + (note - 1) / 12));
}

std::string volumeText(std::uint8_t volume) {
    if (volume >= 0x10 && volume <= 0x50) return hexByte(volume - 0x10);
    if (volume >= 0x60) return {"-+DUSVPLRM"[(volume - 0x60) >> 4], hexDigit(volume)};
    return "..";
}

std::string effectText(std::uint8_t effect, std::uint8_t parameter) {
    if (effect == 0 && parameter == 0) return "...";
    const char type = effect < 10   ? static_cast<char>('0' + effect)
                      : effect < 36 ? static_cast<char>('A' + effect - 10)
                                    : '?';
    return type + hexByte(parameter);
}

std::string fit(std::string line, int columns) {
    if (static_cast<int>(line.size()) > columns) line.resize(static_cast<std::size_t>(std::max(columns, 0)));
    return line;
}

std::string padded(std::string text, int width) {
    text.resize(static_cast<std::size_t>(width), ' ');
    return text;
}

} // namespace

std::string printableText(std::string_view name) {
    std::string text(name);
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte >= 127) c = '?';
    }
    return text;
}

std::string fileHeading(const ViewState& view) {
    std::string heading = view.fileName;
    if (view.fileCount > 1)
        heading += " (" + std::to_string(view.fileIndex + 1) + "/" + std::to_string(view.fileCount) + ")";
    if (!view.title.empty()) heading += "  \"" + view.title + "\"";
    return heading;
}

std::string cellText(const TxmCell& cell) {
    const std::string instrument = cell.instrument ? hexByte(cell.instrument) : "..";
    return noteText(cell.note) + " " + instrument + " " + volumeText(cell.volume) + " " +
           effectText(cell.effect, cell.parameter);
}

int visibleChannels(int columns) {
    return std::max(1, (columns - rowNumberWidth) / channelColumnWidth);
}

std::vector<std::string> renderView(const ViewState& view, int columns, int rows) {
    std::vector<std::string> lines;
    const TxmPosition& at = view.position;
    const auto channelCount = static_cast<int>(view.channels.size());
    const int shown = std::min(visibleChannels(columns), std::max(channelCount - view.firstChannel, 0));

    std::string name = fileHeading(view);
    if (view.firstChannel > 0 || view.firstChannel + shown < channelCount) {
        name += "  channels " + std::to_string(view.firstChannel + 1) + "-" +
                std::to_string(view.firstChannel + shown) + " of " + std::to_string(channelCount);
    }
    lines.push_back(fit(name, columns));

    char gain[16];
    std::snprintf(gain, sizeof gain, "%+.0f dB", view.gainDecibels);
    // The pause mark first, where the narrowest window still shows it.
    std::string position = std::string(view.paused ? "PAUSED  " : "") + formatTime(at.seconds) + " / " +
                           formatTime(view.totalSeconds) + "  order " + std::to_string(at.order) + "/" +
                           std::to_string(view.orders) + "  pattern " + std::to_string(at.pattern) +
                           "  row " + std::to_string(at.row) + "/" + std::to_string(view.patternRows) +
                           "  speed " + std::to_string(at.speed) + "  bpm " + std::to_string(at.bpm) +
                           "  gain " + gain;
    lines.push_back(fit(position, columns));

    std::string numbers(static_cast<std::size_t>(rowNumberWidth), ' ');
    std::string bars = numbers;
    for (int k = 0; k < shown; ++k) {
        const TxmChannelState& state = view.channels[static_cast<std::size_t>(view.firstChannel + k)];
        std::string label = std::to_string(view.firstChannel + k + 1) + (state.silenced ? " muted" : "");
        numbers += padded(label, cellWidth) + "|";
        // A bar on a square-root scale, so quiet channels still show.
        const int filled = static_cast<int>(std::lround(std::sqrt(state.level / 255.0) * cellWidth));
        bars += padded(std::string(static_cast<std::size_t>(filled), '#'), cellWidth) + "|";
    }
    lines.push_back(fit(numbers, columns));
    lines.push_back(fit(bars, columns));
    lines.push_back(fit(
        std::string(static_cast<std::size_t>(rowNumberWidth + shown * channelColumnWidth), '-'), columns));

    const int rowLines = std::max(rows - headerLines - 1, 0);
    const int firstRow = at.row - rowLines / 2;
    for (int line = 0; line < rowLines; ++line) {
        const int row = firstRow + line;
        std::string text;
        if (row >= 0 && row < view.patternRows && channelCount > 0) {
            char number[16];
            std::snprintf(number, sizeof number, "%3d", row);
            text = number + std::string(row == at.row ? ">" : " ");
            for (int k = 0; k < shown; ++k) {
                const auto index = static_cast<std::size_t>(row) * static_cast<std::size_t>(channelCount) +
                                   static_cast<std::size_t>(view.firstChannel + k);
                text +=
                    (index < view.cells.size() ? cellText(view.cells[index]) : std::string(cellWidth, ' ')) +
                    "|";
            }
        }
        lines.push_back(fit(text, columns));
    }
    lines.push_back(fit(keyHelp, columns));
    lines.resize(static_cast<std::size_t>(std::max(rows, 0)));
    return lines;
}
