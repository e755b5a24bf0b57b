// xmplay's command line and its status line.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/xmplay/keys.h"
#include "tools/xmplay/options.h"
#include "tools/xmplay/status_line.h"

namespace {

// An argument list that must parse, with the options it must give; only the seven fields the loop
// below compares count.
struct GoodLine {
    std::vector<std::string> args;
    XmplayOptions expected;
};

// Builds the options a line should give, with defaults matching an argument-free parse; an empty
// module name leaves modulePaths empty, as for the lone --help line.
XmplayOptions expect(std::string module, std::string wav = "", double seconds = 0.0, std::int32_t loops = 1,
                     std::int32_t rate = defaultPlayRate, bool info = false, bool help = false) {
    XmplayOptions options;
    if (!module.empty()) options.modulePaths.push_back(std::move(module));
    options.wavPath = std::move(wav);
    options.seconds = seconds;
    options.loops = loops;
    options.rate = rate;
    options.info = info;
    options.help = help;
    return options;
}

TEST(Options, AcceptedLines) {
    const std::vector<GoodLine> lines{
        {{"song.xm"}, expect("song.xm")},
        {{"--wav", "out.wav", "song.xm"}, expect("song.xm", "out.wav")},
        {{"song.xm", "--wav=out.wav", "--seconds", "2.5", "--loops", "3", "--rate", "44100"},
         expect("song.xm", "out.wav", 2.5, 3, 44100)},
        {{"--rate=8000", "--info", "a.xm"}, expect("a.xm", "", 0.0, 1, 8000, true)},
        {{"--rate", "96000", "a.xm"}, expect("a.xm", "", 0.0, 1, 96000)},
        {{"--help"}, expect("", "", 0.0, 1, defaultPlayRate, false, true)},
        {{"-h", "a.xm"}, expect("a.xm", "", 0.0, 1, defaultPlayRate, false, true)},
    };
    // Only modulePaths, wavPath, seconds, loops, rate, info and help are compared, so gain,
    // channels and sound settings are checked in the next test instead.
    for (const GoodLine& line : lines) {
        XmplayOptions options;
        std::string error;
        // args[0] names the failing line in the message; every accepted line here has at least one
        // word.
        ASSERT_TRUE(parseOptions(line.args, options, error)) << line.args[0] << ": " << error;
        EXPECT_EQ(options.modulePaths, line.expected.modulePaths);
        EXPECT_EQ(options.wavPath, line.expected.wavPath);
        EXPECT_EQ(options.seconds, line.expected.seconds);
        EXPECT_EQ(options.loops, line.expected.loops);
        EXPECT_EQ(options.rate, line.expected.rate);
        EXPECT_EQ(options.info, line.expected.info);
        EXPECT_EQ(options.help, line.expected.help);
    }
}

TEST(Options, FilesAndTheNewerOptions) {
    XmplayOptions options;
    std::string error;
    // Files may come before, between and after options; after "--" even a word starting with
    // dashes, such as "--c.xm", is taken as a file.
    const std::vector<std::string> args{"a.xm",   "--gain=-3.5", "--mute-channels", "2,4-5", "b.xm",
                                        "--solo", "1",           "--no-ui",         "--",    "--c.xm"};
    ASSERT_TRUE(parseOptions(args, options, error)) << error;
    EXPECT_EQ(options.modulePaths, (std::vector<std::string>{"a.xm", "b.xm", "--c.xm"}));
    EXPECT_EQ(options.gainDecibels, -3.5);
    // Channels are given counting from 1 and kept counting from 0: "2,4-5" becomes {1, 3, 4} and
    // solo "1" becomes {0}.
    EXPECT_EQ(options.mutedChannels, (std::vector<std::int32_t>{1, 3, 4}));
    EXPECT_EQ(options.soloChannels, (std::vector<std::int32_t>{0}));
    EXPECT_TRUE(options.noUi);
    // Neither --wav nor --stdout was given, so nothing is rendered.
    EXPECT_FALSE(options.renders());
    // The same options object goes to each later call; each check looks only at fields that call's
    // words set.
    ASSERT_TRUE(parseOptions(std::vector<std::string>{"--stdout", "a.xm"}, options, error)) << error;
    EXPECT_TRUE(options.rawOutput && options.renders());
    // "-" is kept as a name in its own right rather than refused or taken for a flag.
    ASSERT_TRUE(parseOptions(std::vector<std::string>{"--wav", "-", "a.xm"}, options, error)) << error;
    EXPECT_EQ(options.wavPath, "-");
    ASSERT_TRUE(parseOptions(std::vector<std::string>{"--info", "--json", "a.xm"}, options, error)) << error;
    EXPECT_TRUE(options.info && options.json);
    ASSERT_TRUE(
        parseOptions(std::vector<std::string>{"--shuffle", "-q", "--start", "1:30", "--loops", "0", "a.xm"},
                     options, error))
        << error;
    EXPECT_TRUE(options.shuffle && options.quiet && !options.verbose);
    // "1:30" reads as minutes and seconds: 60 + 30 = 90.
    EXPECT_EQ(options.startSeconds, 90.0);
    // --loops 0 is accepted when playing; the refused lines show a render with it also needs
    // --seconds.
    EXPECT_EQ(options.loops, 0);
    ASSERT_TRUE(
        parseOptions(std::vector<std::string>{"--start-order=12", "--verbose", "a.xm"}, options, error))
        << error;
    EXPECT_EQ(options.startOrder, 12);
    EXPECT_TRUE(options.verbose);
    ASSERT_TRUE(parseOptions(std::vector<std::string>{"--interpolation", "cubic", "--stereo", "150",
                                                      "--tempo=0.5", "--pitch", "-300", "a.xm"},
                             options, error))
        << error;
    EXPECT_EQ(options.sound.interpolation, TxmInterpolationCubic);
    EXPECT_EQ(options.sound.stereoPercent, 150);
    EXPECT_EQ(options.sound.tempoFactor, 0.5);
    EXPECT_EQ(options.sound.pitchCents, -300);
    // Without --buffer the buffer stays at its default, whatever earlier calls set.
    EXPECT_EQ(options.bufferMilliseconds, defaultBufferMilliseconds);
    ASSERT_TRUE(parseOptions(std::vector<std::string>{"--buffer", "400", "a.xm"}, options, error)) << error;
    EXPECT_EQ(options.bufferMilliseconds, 400);
}

// An argument list that must be refused, with a piece of the message it must bring.
struct BadLine {
    std::vector<std::string> args;
    const char* reason; // a part of the error text
};

TEST(Options, RefusedLinesSayWhy) {
    const std::vector<BadLine> lines{
        {{}, "no XM file"},
        {{"--wav"}, "--wav needs a value"},
        {{"a.xm", "--wav="}, "--wav needs a file name"},
        {{"a.xm", "--rate", "7999"}, "--rate takes"},
        {{"a.xm", "--rate", "96001"}, "--rate takes"},
        {{"a.xm", "--rate", "32k"}, "--rate takes"},
        {{"a.xm", "--seconds", "0"}, "--seconds takes"},
        {{"a.xm", "--seconds", "-3"}, "--seconds takes"},
        {{"a.xm", "--seconds", "nan"}, "--seconds takes"},
        {{"a.xm", "--seconds", "20000"}, "--seconds takes"},
        {{"a.xm", "--loops", "-1"}, "--loops takes"},
        {{"a.xm", "--info", "--wav", "o.wav"}, "--info plays nothing"},
        {{"a.xm", "--info", "--stdout"}, "--info plays nothing"},
        {{"a.xm", "--loops", "0", "--wav", "o.wav"}, "give --seconds too"},
        {{"a.xm", "--loops", "0", "--stdout"}, "give --seconds too"},
        {{"a.xm", "--loops", "101"}, "--loops takes"},
        {{"a.xm", "--info=yes"}, "takes no value"},
        {{"a.xm", "--volume", "3"}, "unknown option --volume"},
        {{"a.xm", "--gain", "25"}, "--gain takes decibels from -60 to +24"},
        {{"a.xm", "--gain", "-61"}, "--gain takes"},
        {{"a.xm", "--mute-channels", "0"}, "--mute-channels: '0' is not a channel"},
        {{"a.xm", "--solo", "3-"}, "--solo: '3-' is not a channel"},
        {{"a.xm", "--json"}, "--json goes with --info"},
        {{"a.xm", "--stdout", "--wav", "o.wav"}, "choose one"},
        {{"a.xm", "--stdout=1"}, "takes no value"},
        {{"a.xm", "--start", "1:75"}, "--start takes a time such as 75, 1:15"},
        {{"a.xm", "--start-order", "256"}, "--start-order takes an order entry from 0 to 255"},
        {{"a.xm", "--start", "3", "--start-order", "1"}, "choose one"},
        {{"a.xm", "-q", "-v"}, "choose one"},
        {{"a.xm", "--interpolation", "sinc"}, "--interpolation takes nearest, linear or cubic"},
        {{"a.xm", "--stereo", "201"}, "--stereo takes"},
        {{"a.xm", "--tempo", "0.2"}, "--tempo takes a factor from 0.25 to 4"},
        {{"a.xm", "--tempo", "5"}, "--tempo takes"},
        {{"a.xm", "--pitch", "1300"}, "--pitch takes cents from -1200 to 1200"},
        {{"a.xm", "--buffer", "20"}, "--buffer takes milliseconds in steps of 20, from 40 to 1000"},
        {{"a.xm", "--buffer", "50"}, "--buffer takes"},
    };
    for (const BadLine& line : lines) {
        XmplayOptions options;
        std::string error;
        // The reason is printed when a line is wrongly accepted, naming which one.
        EXPECT_FALSE(parseOptions(line.args, options, error)) << line.reason;
        EXPECT_NE(error.find(line.reason), std::string::npos) << error;
        // Each error is a single line, so it can be printed after "xmplay: " as one line.
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

// The manual: the page as a reader sees its words, troff's escaped hyphens as hyphens.
std::string manualText() {
    // XMPLAY_MANUAL is a path supplied when the test is built.
    std::ifstream file(XMPLAY_MANUAL);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Erasing the backslash shifts the hyphen to the found index, so the next search starts there:
    // "\-\-wav" becomes "-\-wav", then "--wav".
    for (std::size_t at = text.find("\\-"); at != std::string::npos; at = text.find("\\-", at))
        text.erase(at, 1);
    return text;
}

// The manual and --help name the same options, and the manual has every key the view lists.
TEST(Options, TheManualTellsEveryOptionAndKey) {
    const std::string manual = manualText();
    // The page header proves the manual was actually read, so the searches below are not run
    // against an empty string.
    ASSERT_NE(manual.find(".TH XMPLAY 1"), std::string::npos);
    std::istringstream help(usageText());
    int options = 0;
    for (std::string line; std::getline(help, line);) {
        // Only usage lines indented by two spaces and starting with a dash list options.
        if (!line.starts_with("  -")) continue;
        std::istringstream words(line);
        // Words are taken while they start with a dash, so "-h, --help FILE" gives "-h" and
        // "--help" and stops at the value word.
        for (std::string word; words >> word && word.starts_with("-");) {
            // Drops the comma that separates an option from its other spelling.
            if (word.ends_with(",")) word.pop_back();
            // A word of its own on the page: not the start of a longer option.
            EXPECT_TRUE(manual.find(" " + word + " ") != std::string::npos ||
                        manual.find(" " + word + ",") != std::string::npos ||
                        manual.find(" " + word + "\n") != std::string::npos)
                << word;
            ++options;
        }
    }
    // A floor on the count catches a usage text whose layout no longer matches, which would
    // otherwise leave the loop checking nothing.
    EXPECT_GE(options, 19);
    // Each key listed by keyHelp must head a ".B" line in the manual and appear after two spaces
    // in the usage text.
    for (const KeyHelp& key : keyHelp()) {
        EXPECT_NE(manual.find("\n.B " + std::string(key.keys) + "\n"), std::string::npos) << key.keys;
        EXPECT_NE(usageText().find(std::string("  ") + key.keys), std::string::npos) << key.keys;
    }
}

TEST(StatusLine, Times) {
    EXPECT_EQ(formatTime(0.0), "0:00");
    // Seconds are cut, not rounded: 59.99 shows as 0:59.
    EXPECT_EQ(formatTime(59.99), "0:59");
    EXPECT_EQ(formatTime(61.0), "1:01");
    // An hour field appears only past 3600 s: 3662 s is 1:01:02.
    EXPECT_EQ(formatTime(3600.0 + 62.0), "1:01:02");
    // Negative times show as zero.
    EXPECT_EQ(formatTime(-5.0), "0:00");
}

TEST(StatusLine, ProgressBar) {
    // The width counts the marks between the brackets; a fraction of 0.5 of 4 fills 2 of them.
    EXPECT_EQ(progressBar(0.0, 4), "[----]");
    EXPECT_EQ(progressBar(0.5, 4), "[##--]");
    EXPECT_EQ(progressBar(1.0, 4), "[####]");
    // Fractions above 1 or below 0 are held to a full or an empty bar.
    EXPECT_EQ(progressBar(7.0, 4), "[####]");
    EXPECT_EQ(progressBar(-1.0, 4), "[----]");
}

TEST(StatusLine, PlayLineFitsAndShowsThePosition) {
    // The expected texts below read these fields as order 3 of 25, pattern 7, row 12 of 64, and 83
    // s of 225 s, shown as 1:23 / 3:45.
    PlayStatus status{"a_rather_long_module_file_name_indeed.xm", 3, 25, 7, 12, 64, 83.0, 225.0};
    for (const int columns : {40, 79, 132}) {
        const std::string line = playStatusLine(status, columns);
        // The long name must give way so the line never exceeds the columns, even at 40.
        EXPECT_LE(static_cast<int>(line.size()), columns) << line;
    }
    const std::string wide = playStatusLine(status, 132);
    EXPECT_NE(wide.find("order 3/25"), std::string::npos) << wide;
    EXPECT_NE(wide.find("pattern 7"), std::string::npos) << wide;
    EXPECT_NE(wide.find("row 12/64"), std::string::npos) << wide;
    EXPECT_NE(wide.find("1:23 / 3:45"), std::string::npos) << wide;
    EXPECT_NE(wide.find("[#"), std::string::npos) << wide;
    // With room to spare the line is padded to exactly the width.
    EXPECT_EQ(static_cast<int>(wide.size()), 132);
}

TEST(StatusLine, RenderLineShowsThePercentage) {
    // 30 s of 120 s gives 25%, with the times shown as 0:30 / 2:00.
    const std::string line = renderStatusLine("song.xm", 30.0, 120.0, 79);
    EXPECT_NE(line.find(" 25%"), std::string::npos) << line;
    EXPECT_NE(line.find("0:30 / 2:00"), std::string::npos) << line;
    EXPECT_LE(line.size(), 79u);
    // A zero total gives 0%, padded to three places like other percentages.
    EXPECT_NE(renderStatusLine("song.xm", 1.0, 0.0, 79).find("  0%"), std::string::npos);
}

} // namespace
