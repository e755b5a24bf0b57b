// Tracker-style text for pattern cells, parsed into ModuleCell values.
#include "tools/module/cell_text.h"

#include <array>
#include <cctype>

namespace {

// The index is the semitone within the octave; parseNote searches this array and noteName indexes
// it.
constexpr std::array<const char*, 12> noteLetters = {"C-", "C#", "D-", "D#", "E-", "F-",
                                                     "F#", "G-", "G#", "A-", "A#", "B-"};

// Any run of dots counts as empty, so "." and "..." both mean none.
bool isEmptyField(std::string_view field) {
    return !field.empty() && field.find_first_not_of('.') == std::string_view::npos;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Two hex digits, or -1.
int hexByte(std::string_view field) {
    // Exactly two characters are required, so "5" and "005" both give -1.
    if (field.size() != 2) return -1;
    const int high = hexDigit(field[0]);
    const int low = hexDigit(field[1]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// A note is octave times 12 plus semitone plus 1: "C-4" gives 4*12+0+1 = 49, and "B-7" gives 96.
// The octave digit must be 0 to 7.
bool parseNote(std::string_view field, ModuleCell& cell) {
    if (field == "===") {
        cell.note = moduleKeyOff;
        return true;
    }
    if (field.size() != 3 || field[2] < '0' || field[2] > '7') return false;
    for (std::size_t semitone = 0; semitone < noteLetters.size(); ++semitone) {
        if (field.substr(0, 2) == noteLetters[semitone]) {
            cell.note = static_cast<std::uint8_t>((field[2] - '0') * 12 + static_cast<int>(semitone) + 1);
            return true;
        }
    }
    return false;
}

// Values 00 to 40 are stored as 0x10 plus the value, so "40" gives 0x50. Otherwise the command's
// position in the string picks the high nibble, starting from 6: "+3" gives 0x60+16*1+3 = 0x73,
// and "M0" gives 0xF0.
bool parseVolume(std::string_view field, ModuleCell& cell) {
    const int value = hexByte(field);
    if (value >= 0 && value <= 0x40) {
        cell.volumeColumn = static_cast<std::uint8_t>(0x10 + value);
        return true;
    }
    constexpr std::string_view commands = "-+DUSVPLRM";
    const std::size_t command = field.size() == 2 ? commands.find(field[0]) : std::string_view::npos;
    const int amount = field.size() == 2 ? hexDigit(field[1]) : -1;
    if (command == std::string_view::npos || amount < 0) return false;
    cell.volumeColumn = static_cast<std::uint8_t>(0x60 + 16 * static_cast<int>(command) + amount);
    return true;
}

// A type letter A to Z gives 10 to 35 and must be upper case, while the parameter digits take
// either case: "A0F" gives type 10 and parameter 0x0F.
bool parseEffect(std::string_view field, ModuleCell& cell) {
    if (field.size() != 3) return false;
    int type = -1;
    if (field[0] >= '0' && field[0] <= '9')
        type = field[0] - '0';
    else if (field[0] >= 'A' && field[0] <= 'Z')
        type = field[0] - 'A' + 10;
    const int parameter = hexByte(field.substr(1));
    if (type < 0 || parameter < 0) return false;
    cell.effectType = static_cast<std::uint8_t>(type);
    cell.effectParameter = static_cast<std::uint8_t>(parameter);
    return true;
}

} // namespace

// The cell is cleared first, so fields left out stay zero. On failure the cell may still hold the
// fields parsed before the bad one.
bool parseCell(std::string_view text, ModuleCell& cell, std::string& error) {
    cell = ModuleCell{};
    std::vector<std::string_view> fields;
    std::size_t position = 0;
    while (position < text.size()) {
        // Fields are split on any run of whitespace; blank text gives an all-zero cell and
        // succeeds.
        if (std::isspace(static_cast<unsigned char>(text[position]))) {
            ++position;
            continue;
        }
        std::size_t end = position;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])))
            ++end;
        fields.push_back(text.substr(position, end - position));
        position = end;
    }
    // More than four fields are rejected before any field is parsed.
    if (fields.size() > 4) {
        error = "too many fields in cell \"" + std::string(text) + "\"";
        return false;
    }
    // A field's position decides its meaning: 0 note, 1 instrument, 2 volume, 3 effect, in the
    // same order as the names used in the error message.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string_view field = fields[i];
        if (isEmptyField(field)) continue;
        bool valid = false;
        if (i == 0) {
            valid = parseNote(field, cell);
        } else if (i == 1) {
            const int instrument = hexByte(field);
            // Hex 01 to 80 is 1 to 128; "00" and "81" fail, and the instrument is then left at 0.
            valid = instrument >= 1 && instrument <= 128;
            cell.instrument = static_cast<std::uint8_t>(valid ? instrument : 0);
        } else if (i == 2) {
            valid = parseVolume(field, cell);
        } else {
            valid = parseEffect(field, cell);
        }
        if (!valid) {
            static constexpr std::array<const char*, 4> names = {"note", "instrument", "volume", "effect"};
            error = "bad " + std::string(names[i]) + " \"" + std::string(field) + "\" in cell \"" +
                    std::string(text) + "\"";
            return false;
        }
    }
    return true;
}

// Each slot between bars is parsed as one cell. For "A-4 05|||" this gives the slots "A-4 05", ""
// and "", and the blank text after the last bar is dropped, so the result is three cells. If a
// cell fails, the vector keeps the rows before it.
bool parsePhrase(std::string_view text, std::vector<ModuleCell>& cells, std::string& error) {
    cells.clear();
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = text.find('|', start);
        const std::string_view slot =
            text.substr(start, bar == std::string_view::npos ? text.npos : bar - start);
        // Every '|' ends a row, so text after the last one is a row only if it holds something.
        if (bar == std::string_view::npos && slot.find_first_not_of(" \t\n") == std::string_view::npos)
            return true;
        ModuleCell cell;
        if (!parseCell(slot, cell, error)) return false;
        cells.push_back(cell);
        if (bar == std::string_view::npos) return true;
        start = bar + 1;
    }
}

std::string noteName(int note) {
    if (note < 1 || note > 96) return "???";
    return std::string(noteLetters[static_cast<std::size_t>((note - 1) % 12)]) +
           static_cast<char>('0' + (note - 1) / 12);
}
