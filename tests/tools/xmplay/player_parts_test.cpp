// Tests of xmplay's parts that need no song: channel lists, key decoding, the JSON of --info and
// the terminal view's layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/xmplay/channel_list.h"
#include "tools/xmplay/info_json.h"
#include "tools/xmplay/keys.h"
#include "tools/xmplay/sound_choices.h"
#include "tools/xmplay/terminal_view.h"

namespace {

// Each case pairs the text with the indices expected back: numbers are one-based and come back
// less one, ranges count both ends, repeats collapse and the result is sorted. For example,
// "5-5,2,2,1-2" names channels 5, 2, 2, 1 and 2, which gives {0, 1, 4}, and "256" is accepted as
// 255.
TEST(XmplayChannelList, NumbersAndRangesBecomeSortedIndices) {
    struct Case {
        std::string text;
        std::vector<std::int32_t> channels;
    };
    const std::vector<Case> cases = {
        {"1", {0}},
        {"1,3-5", {0, 2, 3, 4}},
        {"5-5,2,2,1-2", {0, 1, 4}},
        {"256", {255}},
    };
    for (const Case& c : cases) {
        std::vector<std::int32_t> channels;
        std::string error;
        // ASSERT stops at the first refused case and prints its text with the parser's error, so a
        // failure names the list that broke.
        ASSERT_TRUE(parseChannelList(c.text, channels, error)) << c.text << ": " << error;
        EXPECT_EQ(channels, c.channels) << c.text;
    }
}

TEST(XmplayChannelList, BadListsAreRefusedWithTheItem) {
    // Covers empty text, numbers outside 1 to 256, a reversed range, an empty item, open range
    // ends, letters, decimals and spaces; each must fail with a message that mentions "channel".
    for (const std::string text : {"", "0", "257", "3-1", "1,,2", "1-", "-3", "a", "1.5", "1 2", "2-x"}) {
        std::vector<std::int32_t> channels;
        std::string error;
        EXPECT_FALSE(parseChannelList(text, channels, error)) << text;
        EXPECT_NE(error.find("channel"), std::string::npos) << text;
    }
}

// Copies the string's bytes into the byte vector decodeKeys takes and keeps only each press's
// command, so the channel of a digit press is lost here; the digit checks call decodeKeys
// directly.
std::vector<Command> commandsOf(const std::string& bytes) {
    const std::vector<std::uint8_t> raw(bytes.begin(), bytes.end());
    std::vector<Command> commands;
    for (const KeyPress& press : decodeKeys(raw))
        commands.push_back(press.command);
    return commands;
}

// The sound keys step within the library's bounds and come back to the engine's own sound exactly.
TEST(XmplaySoundKeys, StepWithinTheBoundsAndBackToTheDefaults) {
    SoundChoices sound;
    for (int i = 0; i < 7; ++i)
        stepTempo(sound, 1);
    // Seven up-steps from the default 1.0 give 1.35, so one step is 0.05; NEAR allows for rounding
    // in the repeated sum.
    EXPECT_NEAR(sound.tempoFactor, 1.35, 1e-9);
    for (int i = 0; i < 7; ++i)
        stepTempo(sound, -1);
    // Exact equality: stepping back the same number of times must land on 1.0 itself, not merely
    // near it.
    EXPECT_EQ(sound.tempoFactor, 1.0);
    for (int i = 0; i < 100; ++i)
        stepTempo(sound, -1);
    // Far more down-steps than needed stop at the floor of 0.25 rather than going to zero or
    // below.
    EXPECT_EQ(sound.tempoFactor, 0.25);
    for (int i = 0; i < 20; ++i)
        stepStereo(sound, 1);
    EXPECT_EQ(sound.stereoPercent, 200);
    for (int i = 0; i < 20; ++i)
        stepPitch(sound, -1);
    EXPECT_EQ(sound.pitchCents, -1200);
    // From the default, the interpolation cycle goes to cubic and then to nearest.
    nextInterpolation(sound);
    EXPECT_EQ(sound.interpolation, TxmInterpolationCubic);
    nextInterpolation(sound);
    EXPECT_EQ(sound.interpolation, TxmInterpolationNearest);
    // Each setting that was changed shows, separated by two spaces; the untouched defaults on the
    // next line give an empty summary.
    EXPECT_EQ(soundSummary(sound), "nearest  stereo 200%  tempo 0.25x  pitch -1200c");
    EXPECT_EQ(soundSummary(SoundChoices{}), "");
}

TEST(XmplayKeys, BytesBecomeCommands) {
    using enum Command;
    EXPECT_EQ(commandsOf("q"), std::vector<Command>{Quit});
    // A lone escape byte, with nothing after it, quits.
    EXPECT_EQ(commandsOf("\x1b"), std::vector<Command>{Quit});
    EXPECT_EQ(commandsOf("hH?"), (std::vector<Command>{ShowKeys, ShowKeys, ShowKeys}));
    EXPECT_EQ(commandsOf(" np+-<>"), (std::vector<Command>{Pause, NextFile, PreviousFile, GainUp, GainDown,
                                                           ScrollLeft, ScrollRight}));
    // Arrow keys come as ESC [ or ESC O followed by a letter; both forms of left map to SeekBack.
    EXPECT_EQ(commandsOf("\x1b[A\x1b[B\x1b[C\x1b[D\x1bOD"),
              (std::vector<Command>{OrderForward, OrderBack, SeekForward, SeekBack, SeekBack}));
    // Other sequences (Ctrl-right, F5) and unknown bytes do nothing; they never read as Escape.
    EXPECT_EQ(commandsOf("\x1b[1;5C\x1b[15~zy"), std::vector<Command>{});
    EXPECT_EQ(commandsOf("ixXtTkK"), (std::vector<Command>{Interpolation, StereoNarrower, StereoWider,
                                                           TempoDown, TempoUp, PitchDown, PitchUp}));
    // Digits toggle channels: '1' is channel 0 and '9' is 8, while '0' is 9, so the ten digit keys
    // reach the first ten channels.
    const std::vector<std::uint8_t> digits = {'1', '9', '0'};
    const std::vector<KeyPress> presses = decodeKeys(digits);
    ASSERT_EQ(presses.size(), 3u);
    EXPECT_EQ(presses[0].channel, 0);
    EXPECT_EQ(presses[1].channel, 8);
    EXPECT_EQ(presses[2].channel, 9);
    EXPECT_EQ(presses[2].command, ToggleChannel);
}

TEST(XmplayInfoJson, EscapesEverythingOutsidePrintableAscii) {
    EXPECT_EQ(jsonString("plain"), "\"plain\"");
    EXPECT_EQ(jsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(jsonString(std::string("\x01\n\x7f\xe9", 4)), "\"\\u0001\\u000a\\u007f\\u00e9\"");
    InfoRecord info;
    info.file = "a.xm";
    info.title = "T";
    info.channels = 4;
    info.orders = 2;
    info.patterns = 3;
    // Instruments are numbered from 1 in their order, and one with no name and no samples still
    // gets its entry.
    info.instruments = {{"bass", {{"s1"}, {"s2"}}}, {"", {}}};
    info.seconds = 12.3456;
    // Fields come in a fixed order, with an empty tracker, seconds rounded to three places
    // (12.3456 gives 12.346), an empty warnings array and a final newline.
    EXPECT_EQ(infoJson(info),
              "{\"file\": \"a.xm\", \"title\": \"T\", \"tracker\": \"\", \"channels\": 4, \"orders\": 2, "
              "\"patterns\": 3, \"instruments\": [{\"number\": 1, \"name\": \"bass\", \"samples\": [\"s1\", "
              "\"s2\"]}, {\"number\": 2, \"name\": \"\", \"samples\": []}], \"seconds\": 12.346, "
              "\"warnings\": []}\n");
}

TEST(XmplayTerminalView, CellsReadAsATrackerShowsThem) {
    // Note 49 shows as C-4, instrument 1 as 01, volume 0x50 as 40, and effect 0x0C with parameter
    // 0x20 as C20.
    EXPECT_EQ(cellText(TxmCell{49, 1, 0x50, 0x0C, 0x20}), "C-4 01 40 C20");
    EXPECT_EQ(cellText(TxmCell{97, 0, 0, 0, 0}), "=== .. .. ...");
    // A zero effect with a nonzero parameter still prints as 001, and instrument 0x80 shows as its
    // hex value.
    EXPECT_EQ(cellText(TxmCell{0, 0x80, 0x6A, 0, 0x01}), "... 80 -A 001");
    // Note 96 shows as B-7, and effects print as one base-36 digit: 0x0C gives C and 35 gives Z.
    EXPECT_EQ(cellText(TxmCell{96, 0, 0x10, 35, 0xFF}), "B-7 .. 00 ZFF");
}

// A title could otherwise clear the screen or retitle the terminal window.
TEST(XmplayTerminalView, NamesReachTheTerminalAsPrintableAsciiOnly) {
    // Each escape byte, the BEL and each byte above 0x7e become one '?', so the harmless rest of
    // each sequence still shows.
    EXPECT_EQ(printableText("Song \x1b[2J\x1b]0;owned\x07 caf\xe9"), "Song ?[2J?]0;owned? caf?");
    EXPECT_EQ(printableText("plain ~ text"), "plain ~ text");
}

// The cells are stored row by row, eight per row, so index 20 * 8 + 1 is row 20, channel index 1.
// Being static, they are shared by every call.
ViewState eightChannels() {
    static std::vector<TxmCell> cells(64 * 8);
    cells[20 * 8 + 1] = TxmCell{49, 1, 0, 0, 0};
    ViewState view;
    view.fileName = "song.xm";
    view.title = "Title";
    view.orders = 10;
    view.patternRows = 64;
    view.position.row = 20;
    view.position.order = 2;
    view.channels.resize(8);
    // Channel index 1 gets a full meter and index 2 is muted; the header shows these one-based, as
    // 2 and 3.
    view.channels[1].level = 255;
    view.channels[2].silenced = 1;
    view.cells = cells;
    return view;
}

TEST(XmplayTerminalView, ShowsAsManyChannelsAsTheWidthHoldsAndTheRowsAroundThePlayingOne) {
    const ViewState view = eightChannels();
    // 200 columns would hold more than the eight channels there are, so min caps the count at 8.
    for (const int columns : {40, 80, 200}) {
        const std::vector<std::string> lines = renderView(view, columns, 24);
        ASSERT_EQ(lines.size(), 24u);
        for (const std::string& line : lines)
            EXPECT_LE(static_cast<int>(line.size()), columns);
        const int shown = std::min(visibleChannels(columns), 8);
        EXPECT_EQ(lines[2].find(std::to_string(shown + 1) + " "), std::string::npos) << columns;
    }
    const std::vector<std::string> lines = renderView(view, 80, 24);
    // The playing row is in the middle of the row lines, marked, with the note of channel 2.
    const std::string& playing = lines[5 + (24 - 6) / 2];
    EXPECT_EQ(playing.substr(0, 4), " 20>");
    EXPECT_NE(playing.find("C-4 01"), std::string::npos);
    EXPECT_NE(lines[2].find("3 muted"), std::string::npos);
    // A level of 255 fills the meter with thirteen '#' before its closing bar.
    EXPECT_NE(lines[3].find("#############|"), std::string::npos); // channel 2 at full level
    EXPECT_NE(lines.back().find("q quit"), std::string::npos);
}

TEST(XmplayTerminalView, ThePauseShowsInTheNarrowestWindow) {
    ViewState view = eightChannels();
    view.paused = true;
    const std::vector<std::string> lines = renderView(view, 20, 10);
    // With no length set, both times read 0:00, and the pause still fits in 20 columns.
    EXPECT_EQ(lines[1], "PAUSED  0:00 / 0:00");
}

TEST(XmplayTerminalView, ScrollingStartsTheColumnsAtTheFirstChannelShown) {
    ViewState view = eightChannels();
    // firstChannel counts from zero, so the columns start at channel 7 and channel 1 disappears
    // from the header.
    view.firstChannel = 6;
    const std::vector<std::string> lines = renderView(view, 80, 12);
    EXPECT_EQ(lines[2].find("1 "), std::string::npos);
    EXPECT_NE(lines[2].find("7"), std::string::npos);
    EXPECT_NE(lines[0].find("channels 7-8 of 8"), std::string::npos);
    // A tiny terminal still gets exactly its rows.
    EXPECT_EQ(renderView(view, 10, 3).size(), 3u);
    // Zero rows give no lines at all.
    EXPECT_EQ(renderView(view, 0, 0).size(), 0u);
}

} // namespace
