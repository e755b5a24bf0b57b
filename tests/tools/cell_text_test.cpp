// Tests of the tracker-style cell and phrase text the song is written in.
#include "tools/module/cell_text.h"

#include <gtest/gtest.h>

#include "tests/support/case_name.h"

namespace {

// Each case holds the cell text and the five file values it must parse to.
struct CellCase {
    const char* name;
    const char* text;
    ModuleCell expected;
};

class ValidCellText : public testing::TestWithParam<CellCase> {};

// Every field is compared separately, so a failure names the field that differs.
TEST_P(ValidCellText, ParsesToTheFileValues) {
    ModuleCell cell;
    std::string error;
    ASSERT_TRUE(parseCell(GetParam().text, cell, error)) << error;
    const ModuleCell& expected = GetParam().expected;
    EXPECT_EQ(cell.note, expected.note);
    EXPECT_EQ(cell.instrument, expected.instrument);
    EXPECT_EQ(cell.volumeColumn, expected.volumeColumn);
    EXPECT_EQ(cell.effectType, expected.effectType);
    EXPECT_EQ(cell.effectParameter, expected.effectParameter);
}

// Notes count from C-0 = 1, so C-4 is 1 + 4 × 12 = 49 and F#5 is 1 + 60 + 6 = 67. A volume
// 0x00–0x40 is stored plus 0x10, so 40 becomes 0x50. The volume-column letters give the high
// nibble from 6 (-) up to F (M), and effect letters count like base-36 digits (A = 10, Z = 35).
INSTANTIATE_TEST_SUITE_P(
    Cells, ValidCellText,
    testing::Values(CellCase{"every field", "C-4 01 40 A0F", {49, 1, 0x50, 10, 0x0F}},
                    CellCase{"lowest note", "C-0", {1, 0, 0, 0, 0}},
                    CellCase{"highest note", "B-7", {96, 0, 0, 0, 0}},
                    CellCase{"sharp with instrument", "F#5 0B", {67, 11, 0, 0, 0}},
                    CellCase{"key off", "===", {97, 0, 0, 0, 0}},
                    CellCase{"effect only", "... .. .. 308", {0, 0, 0, 3, 0x08}},
                    CellCase{"highest instrument, volume 0", "... 80 00", {0, 128, 0x10, 0, 0}},
                    CellCase{"volume slide down", "... .. -3", {0, 0, 0x63, 0, 0}},
                    CellCase{"volume slide up", "... .. +1", {0, 0, 0x71, 0, 0}},
                    CellCase{"fine volume down", "... .. D2", {0, 0, 0x82, 0, 0}},
                    CellCase{"fine volume up", "... .. U4", {0, 0, 0x94, 0, 0}},
                    CellCase{"vibrato speed", "... .. S5", {0, 0, 0xA5, 0, 0}},
                    CellCase{"vibrato depth", "... .. V6", {0, 0, 0xB6, 0, 0}},
                    CellCase{"set panning", "... .. PC", {0, 0, 0xCC, 0, 0}},
                    CellCase{"panning slide left", "... .. L1", {0, 0, 0xD1, 0, 0}},
                    CellCase{"panning slide right", "... .. R2", {0, 0, 0xE2, 0, 0}},
                    CellCase{"tone portamento", "... .. MF", {0, 0, 0xFF, 0, 0}},
                    CellCase{"effect letter Z", "... .. .. Z01", {0, 0, 0, 35, 0x01}},
                    CellCase{"effect letter B", "... .. .. B02", {0, 0, 0, 11, 0x02}},
                    CellCase{"blank", "   ", {0, 0, 0, 0, 0}}),
    [](const testing::TestParamInfo<CellCase>& info) { return caseName(info.param.name); });

struct BadCellCase {
    const char* name;
    const char* text;
};

class InvalidCellText : public testing::TestWithParam<BadCellCase> {};

// A refusal must also leave a non-empty message in `error`.
TEST_P(InvalidCellText, IsRefusedWithAMessage) {
    ModuleCell cell;
    std::string error;
    EXPECT_FALSE(parseCell(GetParam().text, cell, error)) << GetParam().text;
    EXPECT_FALSE(error.empty());
}

// These cases pin the limits: instruments run 01–80, volumes stop at 40, effect letters are upper
// case, a parameter takes exactly two hex digits, and nothing may follow the effect.
INSTANTIATE_TEST_SUITE_P(
    Cells, InvalidCellText,
    testing::Values(BadCellCase{"note letter H", "H-4"}, BadCellCase{"octave 8", "C-8"},
                    BadCellCase{"no octave", "C-"}, BadCellCase{"E sharp", "E#4"},
                    BadCellCase{"instrument 0", "C-4 00"}, BadCellCase{"instrument 129", "C-4 81"},
                    BadCellCase{"one-digit instrument", "C-4 1"}, BadCellCase{"volume 0x41", "C-4 01 41"},
                    BadCellCase{"volume 0x4F", "C-4 01 4F"}, BadCellCase{"volume command X", "C-4 01 X1"},
                    BadCellCase{"parameter not hex", "C-4 01 .. 3G8"},
                    BadCellCase{"lower-case effect", "C-4 01 .. a08"},
                    BadCellCase{"effect without its second digit", "C-4 01 .. 30"},
                    BadCellCase{"text after the effect", "C-4 01 .. 308 1"}),
    [](const testing::TestParamInfo<BadCellCase>& info) { return caseName(info.param.name); });

// Each bar ends one row, so the empty stretches between consecutive bars are empty rows. A-4 is 1
// + 48 + 9 = 58 and C-5 is 61.
TEST(PhraseText, EveryBarEndsARow) {
    std::vector<ModuleCell> cells;
    std::string error;
    ASSERT_TRUE(parsePhrase("A-4 05|||C-5|", cells, error)) << error;
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[0].note, 58);
    EXPECT_EQ(cells[0].instrument, 5);
    EXPECT_EQ(cells[1].note, 0);
    EXPECT_EQ(cells[2].note, 0);
    EXPECT_EQ(cells[3].note, 61);
}

// D-4 is 1 + 48 + 2 = 51.
TEST(PhraseText, TheLastRowNeedsNoBar) {
    std::vector<ModuleCell> cells;
    std::string error;
    ASSERT_TRUE(parsePhrase("C-4|D-4", cells, error)) << error;
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[1].note, 51);
}

// The message quotes the text of the row that failed.
TEST(PhraseText, ABadRowFailsTheWholePhrase) {
    std::vector<ModuleCell> cells;
    std::string error;
    EXPECT_FALSE(parsePhrase("C-4||Q-4|", cells, error));
    EXPECT_NE(error.find("Q-4"), std::string::npos);
}

TEST(NoteNames, RoundTripThroughTheParser) {
    for (int note = 1; note <= 96; ++note) {
        ModuleCell cell;
        std::string error;
        ASSERT_TRUE(parseCell(noteName(note), cell, error)) << noteName(note);
        EXPECT_EQ(cell.note, note);
    }
    EXPECT_EQ(noteName(0), "???");
    EXPECT_EQ(noteName(97), "???");
}

} // namespace
