// Layout of xmplay's terminal view.
#include "tools/xmplay/terminal_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "tools/xmplay/keys.h"
#include "tools/xmplay/line_layout.h"
#include "tools/xmplay/status_line.h"

namespace {

constexpr std::array<const char*, 12> noteNames = {"C-", "C#", "D-", "D#", "E-", "F-",
                                                   "F#", "G-", "G#", "A-", "A#", "B-"};
constexpr int rowNumberWidth = 4; // "12 |"
constexpr int headerLines = 5;    // name, position, channel numbers, bars, rule
// A cell fills its column except the "|" separator: 14 - 1 = 13 characters, exactly the width of
// "C-4 01 40 A0F" from cellText.
constexpr int cellWidth = channelColumnWidth - 1;
constexpr int keyColumnWidth = 13; // "left, right" and a space, in the list of keys

// Only the low four bits are used, so callers can pass a whole byte.
char hexDigit(int value) {
    return "0123456789ABCDEF"[value & 15];
}

// Returns two uppercase digits of the low byte, so 0x4F gives "4F"; bits above the low byte are
// dropped.
std::string hexByte(int value) {
    return {hexDigit(value >> 4), hexDigit(value)};
}

// Notes 1 to 96 become a name and an octave digit. Note 49 gives index 48 % 12 = 0, "C-", and
// octave 48 / 12 = 4, so the text is "C-4". Note 97 shows as "===", and any other value, 0
// included, shows as "...".
std::string noteText(std::uint8_t note) {
    if (note == 97) return "===";
    if (note < 1 || note > 96) return "...";
    return noteNames[static_cast<std::size_t>((note - 1) % 12)] +
           std::string(1, static_cast<char>('0' + (note - 1) / 12));
}

std::string volumeText(std::uint8_t volume) {
    // Volumes 0x10 to 0x50 show the value minus 0x10, so 0x50 is "40". From 0x60 up, the high
    // nibble picks a letter: 0x85 gives (0x25) >> 4 = 2, 'D', then the digit '5'. Values below
    // 0x10 and from 0x51 to 0x5F show "..".
    if (volume >= 0x10 && volume <= 0x50) return hexByte(volume - 0x10);
    if (volume >= 0x60) return {"-+DUSVPLRM"[(volume - 0x60) >> 4], hexDigit(volume)};
    return "..";
}

std::string effectText(std::uint8_t effect, std::uint8_t parameter) {
    if (effect == 0 && parameter == 0) return "...";
    // Effects 0 to 9 become digits and 10 to 35 become letters, so 15 gives 'F'; 36 and up show
    // '?'. An effect 0 with a nonzero parameter is still shown, as in "037".
    const char type = effect < 10   ? static_cast<char>('0' + effect)
                      : effect < 36 ? static_cast<char>('A' + effect - 10)
                                    : '?';
    return type + hexByte(parameter);
}

// Lines longer than `columns` are cut; a negative width cuts to nothing, and shorter lines are
// returned unchanged.
std::string fit(std::string line, int columns) {
    if (static_cast<int>(line.size()) > columns) line.resize(static_cast<std::size_t>(std::max(columns, 0)));
    return line;
}

std::string padded(std::string text, int width) {
    text.resize(static_cast<std::size_t>(width), ' ');
    return text;
}

// The heading's fields: the place in the list and the channels on show outlast the names.
std::vector<LineField> headingFields(const ViewState& view) {
    std::vector<LineField> fields{{view.fileName, 3, true}};
    // The place is added only when there are several files; fileIndex counts from 0, so the third
    // of five files reads "(3/5)".
    if (view.fileCount > 1)
        fields.push_back(
            {"(" + std::to_string(view.fileIndex + 1) + "/" + std::to_string(view.fileCount) + ")", 5, false,
             true});
    if (!view.title.empty()) fields.push_back({"\"" + view.title + "\"", 2, true});
    return fields;
}

std::string positionLine(const ViewState& view, int columns) {
    const TxmPosition& at = view.position;
    char gain[16];
    // With "%+.0f" the sign is always printed and there are no decimals, so -3.4 prints "-3 dB"
    // and 0 prints "+0 dB".
    std::snprintf(gain, sizeof gain, "%+.0f dB", view.gainDecibels);
    std::vector<LineField> fields;
    // The pause mark first, where the narrowest window still shows it.
    if (view.paused) fields.push_back({"PAUSED", 10});
    if (view.looping) fields.push_back({"LOOP", 9});
    fields.push_back({formatTime(at.seconds) + " / " + formatTime(view.totalSeconds), 8});
    fields.push_back({"order " + std::to_string(at.order) + "/" + std::to_string(view.orders), 5});
    fields.push_back({"pattern " + std::to_string(at.pattern), 4});
    fields.push_back({"row " + std::to_string(at.row) + "/" + std::to_string(view.patternRows), 7});
    fields.push_back({"speed " + std::to_string(at.speed), 3});
    fields.push_back({"bpm " + std::to_string(at.bpm), 2});
    fields.push_back({std::string("gain ") + gain, 6});
    if (!view.sound.empty()) fields.push_back({view.sound, 1});
    return layoutLine(fields, columns);
}

std::string keyLine(int columns) {
    return layoutLine({{"space pause", 7},
                       {"arrows seek", 6},
                       {"n/p file", 5},
                       {"+/- gain", 2},
                       {"1-0 mute", 4},
                       {"</> scroll", 3},
                       {"l loop", 1},
                       {"h keys", 9},
                       {"q quit", 8}},
                      columns);
}

// The list of keys, each action wrapped beside its keys.
std::vector<std::string> keyListLines(int columns) {
    std::vector<std::string> lines{"Keys (h or ? again to go back):"};
    for (const KeyHelp& key : keyHelp()) {
        // An action wraps into the width left after the two-space indent and the 13-wide key
        // column, which is 65 characters at 80 columns. Only its first line carries the keys; any
        // further lines get a blank key column.
        const std::vector<std::string> action = wrapWords(key.action, columns - keyColumnWidth - 2, 2);
        for (std::size_t i = 0; i < action.size(); ++i)
            lines.push_back("  " + padded(i == 0 ? key.keys : "", keyColumnWidth) + action[i]);
    }
    return lines;
}

// The newest messages that fit in `available` lines, oldest first.
std::vector<std::string> messageLinesOf(const std::vector<std::string>& messages, int columns,
                                        int available) {
    std::vector<std::string> lines;
    // Messages are walked newest first, and each one's wrapped lines go in front, so the result
    // reads oldest first. With 3 free lines, a newest message of 2 lines leaves room 1 for the one
    // before it. The loop stops once no room is left.
    for (auto message = messages.rbegin(); message != messages.rend(); ++message) {
        const int room = available - static_cast<int>(lines.size());
        if (room <= 0) break;
        std::vector<std::string> wrapped = wrapWords(*message, columns, room);
        lines.insert(lines.begin(), wrapped.begin(), wrapped.end());
    }
    return lines;
}

} // namespace

std::string printableText(std::string_view name) {
    std::string text(name);
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Each byte is judged alone, so a multi-byte UTF-8 character becomes one '?' per byte.
        if (byte < 32 || byte >= 127) c = '?';
    }
    return text;
}

std::string playingLine(const ViewState& view, int columns) {
    std::vector<LineField> fields = headingFields(view);
    // Once "playing" is inserted in front, the file name moves to fields[1], which is the field
    // marked tight.
    fields.insert(fields.begin(), LineField{"playing", 6});
    fields[1].tight = true;
    fields.push_back({formatTime(view.totalSeconds), 7});
    return layoutLine(fields, columns);
}

std::string cellText(const TxmCell& cell) {
    const std::string instrument = cell.instrument ? hexByte(cell.instrument) : "..";
    return noteText(cell.note) + " " + instrument + " " + volumeText(cell.volume) + " " +
           effectText(cell.effect, cell.parameter);
}

int visibleChannels(int columns) {
    // The four row-number columns come off first: 80 columns give 76 / 14 = 5 channels, and any
    // width under 18 still gives 1.
    return std::max(1, (columns - rowNumberWidth) / channelColumnWidth);
}

std::vector<std::string> renderView(const ViewState& view, int columns, int rows) {
    std::vector<std::string> lines;
    const TxmPosition& at = view.position;
    const auto channelCount = static_cast<int>(view.channels.size());
    // The count is also capped by the channels from firstChannel on, and is 0 once firstChannel
    // passes the last channel.
    const int shown = std::min(visibleChannels(columns), std::max(channelCount - view.firstChannel, 0));

    std::vector<LineField> heading = headingFields(view);
    // The range appears only when some channels are off screen; with 8 channels, first 0 and 5
    // shown, it reads "channels 1-5 of 8".
    if (view.firstChannel > 0 || view.firstChannel + shown < channelCount) {
        heading.push_back({"channels " + std::to_string(view.firstChannel + 1) + "-" +
                               std::to_string(view.firstChannel + shown) + " of " +
                               std::to_string(channelCount),
                           4});
    }
    lines.push_back(layoutLine(heading, columns));
    lines.push_back(positionLine(view, columns));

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

    // The five header lines and the key line at the bottom leave middleLines. Messages get at most
    // a third of those, and no more than messageLines: 24 rows leave 18, so at most min(5, 6) = 5
    // message lines.
    const int middleLines = std::max(rows - headerLines - 1, 0);
    const std::vector<std::string> said =
        messageLinesOf(view.messages, columns, std::min(messageLines, middleLines / 3));
    const int rowLines = middleLines - static_cast<int>(said.size());
    if (view.showKeys) {
        std::vector<std::string> keys = keyListLines(columns);
        // The key list is cut to the lines available, or padded with blank lines to fill them.
        keys.resize(static_cast<std::size_t>(rowLines));
        for (std::string& line : keys)
            lines.push_back(fit(line, columns));
    } else {
        const int firstRow = at.row - rowLines / 2;
        for (int line = 0; line < rowLines; ++line) {
            const int row = firstRow + line;
            std::string text;
            if (row >= 0 && row < view.patternRows && channelCount > 0) {
                char number[16];
                // "%3d" plus the marker makes the 4 characters of rowNumberWidth; rows from 1000
                // up widen this.
                std::snprintf(number, sizeof number, "%3d", row);
                text = number + std::string(row == at.row ? ">" : " ");
                for (int k = 0; k < shown; ++k) {
                    // Cells are stored row by row, channelCount per row, so the index is row *
                    // channelCount + channel. An index past the end of the span shows blanks.
                    const auto index =
                        static_cast<std::size_t>(row) * static_cast<std::size_t>(channelCount) +
                        static_cast<std::size_t>(view.firstChannel + k);
                    text += (index < view.cells.size() ? cellText(view.cells[index])
                                                       : std::string(cellWidth, ' ')) +
                            "|";
                }
            }
            lines.push_back(fit(text, columns));
        }
    }
    lines.insert(lines.end(), said.begin(), said.end());
    lines.push_back(keyLine(columns));
    // This makes the result exactly `rows` lines. When too few rows are available, the bottom
    // lines are dropped first, the key line among them; a negative count gives no lines.
    lines.resize(static_cast<std::size_t>(std::max(rows, 0)));
    return lines;
}
