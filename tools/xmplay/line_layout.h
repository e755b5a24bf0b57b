// Lines that fit any terminal width: fields kept by priority, names shortened with "...", and
// messages wrapped at spaces, so a number is never cut.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct LineField {
    std::string text;
    int priority = 0;    // higher stays longer
    bool isName = false; // may be shortened with "..." instead of left out
    bool tight = false;  // follows the field before it after one space, not the separator
};

// The name in at most `width` characters: cut with "..." at its end when longer.
std::string shortenedName(std::string_view name, int width);

// The fields in their order, separated by `separator`, in at most `columns` characters. The fields
// are taken by priority, names as short as a few letters and "...", each one that still fits; then
// the names get back what room is left. A field that is not a name is whole or left out.
std::string layoutLine(const std::vector<LineField>& fields, int columns, std::string_view separator = "  ");

// The text in lines of at most `columns` characters, broken at spaces (a word longer than a line is
// shortened with "..."), at most `maxLines` of them: the last one ends with "..." when text is left.
std::vector<std::string> wrapWords(std::string_view text, int columns, int maxLines);
