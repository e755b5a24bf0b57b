// Tests of the byte reader and the number rules of the object definition text.
#include "vector/definition_file.h"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shipped_objects.h"

namespace {

struct NumberCase {
    const char* name;
    std::string text;
    std::vector<std::int32_t> numbers; // read in order; every case then reads 0 twice more
};

// Names each case in gtest output by its name alone.
void PrintTo(const NumberCase& c, std::ostream* out) {
    *out << c.name;
}

class NumberRules : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberRules, ReadsTheNumbersInOrder) {
    const NumberCase& c = GetParam();
    std::vector<std::uint8_t> bytes = bytesOf(c.text);
    // An empty string still gets a span over a real byte with length 0; such a span opens with
    // result 1, unlike the empty span of MissingResourceDoesNotOpen, which gives 0.
    std::uint8_t emptyButPresent = 0;
    DefinitionFile file;
    ASSERT_EQ(file.open(bytes.empty() ? std::span<const std::uint8_t>(&emptyButPresent, 0)
                                      : std::span<const std::uint8_t>(bytes)),
              1);
    for (std::size_t i = 0; i < c.numbers.size(); ++i)
        EXPECT_EQ(file.readInt(), c.numbers[i]) << "number " << i;
    // Reads past the end keep returning 0 rather than failing.
    EXPECT_EQ(file.readInt(), 0) << "first read after the end";
    EXPECT_EQ(file.readInt(), 0) << "second read after the end";
    EXPECT_EQ(file.reader->atEnd(), 1);
}

const std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();

// Rules the table fixes: '*' starts a comment to the line feed, white space and comments after a
// minus or inside a number are skipped, a minus before the first digit negates, and any other byte
// ends the number, an empty one reading as 0 ("+5," gives 0 then 5). A minus after digits only
// ends them, so "3;4x5-6," gives a positive 6. Values wrap modulo 2^32: 99999999999 - 23 *
// 4294967296 = 1215752191.
INSTANTIATE_TEST_SUITE_P(
    Table, NumberRules,
    ::testing::Values(
        NumberCase{"CommaSeparates", "12,34,", {12, 34}}, NumberCase{"Minus", "-7,", {-7}},
        NumberCase{"SpaceAfterMinus", "- 7,", {-7}}, NumberCase{"CommentAfterMinus", "-* sign\r\n7,", {-7}},
        NumberCase{"PlusIsNoSign", "+5,", {0, 5}}, NumberCase{"TwoCommas", ",,", {0, 0}},
        NumberCase{"MinusThenComma", "-,", {0}}, NumberCase{"SpaceInsideNumber", "1 2,", {12}},
        NumberCase{"CommentInsideNumber", "12* more digits follow\r\n3,", {123}},
        NumberCase{"CountWithoutComma", "8 * vertices\r\n-10,10,", {8, 10, 10}},
        NumberCase{"AllWhiteSpace", "\t\n\v\f\r 9\t\n\v\f\r ,", {9}},
        NumberCase{"CommentToEndOfData", "5,* no line feed after this", {5}},
        NumberCase{"CommentThenNumber", "* header\n* second line\r\n42,", {42}},
        NumberCase{"NumberAtEndOfData", "7", {7}}, NumberCase{"EmptyData", "", {}},
        NumberCase{"LetterEndsNumber", "a5,", {0, 5}}, NumberCase{"AnySeparator", "3;4x5-6,", {3, 4, 5, 6}},
        NumberCase{"HighByteSeparates",
                   "1\xE9"
                   "2,",
                   {1, 2}},
        NumberCase{"HighByteIsNotWhiteSpace",
                   "1\xA0"
                   "2,",
                   {1, 2}},
        NumberCase{"ZeroByteSeparates",
                   std::string("1\0"
                               "2,",
                               4),
                   {1, 2}},
        NumberCase{"LargestInt", "2147483647,", {2147483647}},
        NumberCase{"SmallestInt", "-2147483648,", {int32Min}},
        NumberCase{"WrapsPastInt32", "2147483648,", {int32Min}},
        NumberCase{"WrapsPast32Bits", "4294967297,", {1}}, NumberCase{"WrapsNegative", "-4294967295,", {1}},
        NumberCase{"ManyDigits", "99999999999,", {1215752191}}, NumberCase{"LeadingZeros", "-007,", {-7}}),
    [](const ::testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

// The ',' inside the comment is skipped along with it, and at the end nextChar keeps returning 0.
TEST(DefinitionFile, NextCharSkipsWhiteSpaceAndComments) {
    std::vector<std::uint8_t> bytes = bytesOf(" a*comment,\nb \r\n*last");
    DefinitionFile file;
    ASSERT_EQ(file.open(bytes), 1);
    EXPECT_EQ(file.nextChar(), 'a');
    EXPECT_EQ(file.nextChar(), 'b');
    EXPECT_EQ(file.nextChar(), 0);
    EXPECT_EQ(file.nextChar(), 0);
}

TEST(DefinitionFile, ReadsNothingBeforeOpen) {
    DefinitionFile file;
    EXPECT_EQ(file.nextChar(), 0);
    EXPECT_EQ(file.readInt(), 0);
}

// An empty span, with no data pointer, counts as a missing resource.
TEST(DefinitionFile, MissingResourceDoesNotOpen) {
    DefinitionFile file;
    EXPECT_EQ(file.open({}), 0);
    EXPECT_EQ(file.readInt(), 0);
}

// The second open replaces the reader, so reading restarts at the second text instead of
// continuing at "2,".
TEST(DefinitionFile, OpenStartsAFreshReader) {
    std::vector<std::uint8_t> first = bytesOf("1,2,");
    std::vector<std::uint8_t> second = bytesOf("9,");
    DefinitionFile file;
    ASSERT_EQ(file.open(first), 1);
    EXPECT_EQ(file.readInt(), 1);
    ASSERT_EQ(file.open(second), 1);
    EXPECT_EQ(file.readInt(), 9);
}

// read copies at most the bytes left and returns how many: 3, then only 2 of the 8 asked for, then
// 0, with the position stopping at the size, 5.
TEST(ResourceReader, ReadStopsAtTheEnd) {
    std::vector<std::uint8_t> bytes = bytesOf("abcde");
    ResourceReader reader;
    ASSERT_EQ(reader.load(bytes), 1);
    char out[8] = {};
    EXPECT_EQ(reader.read(out, 3), 3);
    EXPECT_EQ(std::string(out, 3), "abc");
    EXPECT_EQ(reader.atEnd(), 0);
    EXPECT_EQ(reader.read(out, 8), 2);
    EXPECT_EQ(std::string(out, 2), "de");
    EXPECT_EQ(reader.atEnd(), 1);
    EXPECT_EQ(reader.read(out, 8), 0);
    EXPECT_EQ(reader.cursor->position, 5);
}

// Negative and zero lengths copy nothing and leave the position at 0.
TEST(ResourceReader, NegativeLengthReadsNothing) {
    std::vector<std::uint8_t> bytes = bytesOf("abc");
    ResourceReader reader;
    ASSERT_EQ(reader.load(bytes), 1);
    char out[4] = {};
    EXPECT_EQ(reader.read(out, -1), 0);
    EXPECT_EQ(reader.read(out, 0), 0);
    EXPECT_EQ(reader.cursor->position, 0);
}

TEST(ResourceReader, ReadsOnlyItsOwnBytes) {
    // The digits behind the resource's last byte belong to someone else.
    std::vector<std::uint8_t> memory = bytesOf("12345");
    DefinitionFile file;
    // Only the first two bytes form the resource, so the number ends at 12 rather than running on
    // to 12345.
    ASSERT_EQ(file.open(std::span<const std::uint8_t>(memory).first(2)), 1);
    EXPECT_EQ(file.readInt(), 12);
    EXPECT_EQ(file.reader->cursor->position, 2);
}

} // namespace
