// Tests of the tracker-style cell and phrase text the song is written in.
#include "tools/module/cell_text.h"

#include <gtest/gtest.h>

namespace {

struct CellCase {
    const char* text;
    ModuleCell expected;
};

class ValidCellText : public testing::TestWithParam<CellCase> {};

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

INSTANTIATE_TEST_SUITE_P(
    Cells, ValidCellText,
    testing::Values(CellCase{"C-4 01 40 A0F", {49, 1, 0x50, 10, 0x0F}}, CellCase{"C-0", {1, 0, 0, 0, 0}},
                    CellCase{"B-7", {96, 0, 0, 0, 0}}, CellCase{"F#5 0B", {67, 11, 0, 0, 0}},
                    CellCase{"===", {97, 0, 0, 0, 0}}, CellCase{"... .. .. 308", {0, 0, 0, 3, 0x08}},
                    CellCase{"... 80 00", {0, 128, 0x10, 0, 0}}, CellCase{"... .. -3", {0, 0, 0x63, 0, 0}},
                    CellCase{"... .. +1", {0, 0, 0x71, 0, 0}}, CellCase{"... .. D2", {0, 0, 0x82, 0, 0}},
                    CellCase{"... .. U4", {0, 0, 0x94, 0, 0}}, CellCase{"... .. S5", {0, 0, 0xA5, 0, 0}},
                    CellCase{"... .. V6", {0, 0, 0xB6, 0, 0}}, CellCase{"... .. PC", {0, 0, 0xCC, 0, 0}},
                    CellCase{"... .. L1", {0, 0, 0xD1, 0, 0}}, CellCase{"... .. R2", {0, 0, 0xE2, 0, 0}},
                    CellCase{"... .. MF", {0, 0, 0xFF, 0, 0}}, CellCase{"... .. .. Z01", {0, 0, 0, 35, 0x01}},
                    CellCase{"... .. .. B02", {0, 0, 0, 11, 0x02}}, CellCase{"   ", {0, 0, 0, 0, 0}}));

class InvalidCellText : public testing::TestWithParam<const char*> {};

TEST_P(InvalidCellText, IsRefusedWithAMessage) {
    ModuleCell cell;
    std::string error;
    EXPECT_FALSE(parseCell(GetParam(), cell, error));
    EXPECT_FALSE(error.empty());
}

INSTANTIATE_TEST_SUITE_P(Cells, InvalidCellText,
                         testing::Values("H-4", "C-8", "C-", "E#4", "C-4 00", "C-4 81", "C-4 1", "C-4 01 41",
                                         "C-4 01 4F", "C-4 01 X1", "C-4 01 .. 3G8", "C-4 01 .. a08",
                                         "C-4 01 .. 30", "C-4 01 .. 308 1"));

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

TEST(PhraseText, TheLastRowNeedsNoBar) {
    std::vector<ModuleCell> cells;
    std::string error;
    ASSERT_TRUE(parsePhrase("C-4|D-4", cells, error)) << error;
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[1].note, 51);
}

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
