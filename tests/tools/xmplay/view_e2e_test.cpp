// xmplay's terminal view on a pseudo-terminal: it follows the keys and the window's size, and
// every way out leaves the terminal as it found it (line mode, echo, the normal screen, a cursor).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/sound_match.h"
#include "tests/support/xm_builder.h"
#include "tests/tools/xmplay/pty_session.h"
#include "tools/xmplay/terminal_view.h"

namespace {

namespace fs = std::filesystem;

constexpr char enterScreen[] = "\x1b[?1049h";
constexpr char leaveScreen[] = "\x1b[?1049l";
constexpr char showCursor[] = "\x1b[?25h";
constexpr std::uint16_t channels = 12;

// `channels` channels each starting a looped note on row 0; `rows` rows of `speed` ticks, played
// `orders` times.
void writeModule(const fs::path& path, std::uint16_t rows, std::uint16_t speed, std::uint8_t orders = 1) {
    xm::Module module = xm::withSample(xm::sample8({0, 60, 90, 60, 0, -60, -90, -60}));
    module.instruments[0].samples[0].type = 1; // forward loop
    module.instruments[0].samples[0].loopLengthBytes = 8;
    module.speed = speed;
    module.channels = channels;
    module.orders.assign(orders, 0);
    module.patterns[0].rows = rows;
    module.patterns[0].cells.assign(static_cast<std::size_t>(rows) * channels, xm::Cell{});
    for (std::uint8_t c = 0; c < channels; ++c)
        module.patterns[0].cells[c] = xm::Cell{static_cast<std::uint8_t>(40 + c), 1, 0, 0, 0};
    const std::vector<std::uint8_t> bytes = xm::build(module);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The position lines of what was drawn, for a failure's message.
std::string positionLines(const std::string& drawn) {
    std::string lines;
    for (std::size_t at = drawn.find(" / "); at != std::string::npos; at = drawn.find(" / ", at + 1)) {
        const std::size_t start = drawn.rfind('\n', at);
        lines += drawn.substr(start + 1, drawn.find('\x1b', at) - start - 1) + "\n";
    }
    return lines;
}

class XmplayView : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::path(::testing::TempDir()) / ("xmplay_view_" + std::to_string(getpid()));
        fs::create_directories(folder);
        longSong = (folder / "long.xm").string();
        writeModule(longSong, 64, 31); // about 40 s
        otherSong = (folder / "other.xm").string();
        writeModule(otherSong, 64, 31);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
    std::string longSong;
    std::string otherSong;
};

// The terminal is back as it was: line mode and echo, and the view's screen left after it was entered.
void expectRestored(const PtySession& session, const std::string& how) {
    EXPECT_EQ(session.localFlags() & (ICANON | ECHO), tcflag_t{ICANON | ECHO}) << how;
    const std::string& screen = session.screen();
    const std::size_t entered = screen.find(enterScreen);
    ASSERT_NE(entered, std::string::npos) << how;
    const std::size_t left = screen.rfind(leaveScreen);
    ASSERT_NE(left, std::string::npos) << how;
    EXPECT_GT(left, entered) << how;
    EXPECT_NE(screen.find(showCursor, entered), std::string::npos) << how;
}

TEST_F(XmplayView, FollowsTheKeysAndTheWindow) {
    PtySession session(XMPLAY_PATH, {longSong, otherSong}, {"SDL_AUDIODRIVER=dummy"}, 100, 30);
    // 100 columns hold six channel columns.
    std::size_t at = session.waitFor("long.xm (1/2)");
    ASSERT_NE(at, std::string::npos) << session.screen();
    ASSERT_NE(session.waitFor("channels 1-6 of 12", at), std::string::npos) << session.screen();
    // Every channel plays a note from row 0: bars show, and the rows hold the cells.
    ASSERT_NE(session.waitFor("#", at), std::string::npos);
    ASSERT_NE(session.waitFor("E-3 01", at), std::string::npos);
    const struct {
        const char* keys;
        const char* shows;
    } steps[] = {{">", "channels 2-7 of 12"}, {"2", "3 muted"},     {"+", "gain +1 dB"},
                 {"--", "gain -1 dB"},        {" ", "PAUSED"},      {" ", "\n0:"},
                 {"\x1b[C", "0:1"},           {"<", "channels 1-6"}};
    for (const auto& step : steps) {
        const std::size_t typed = session.screen().size();
        ASSERT_TRUE(session.type(step.keys)) << step.keys;
        at = session.waitFor(step.shows, typed);
        ASSERT_NE(at, std::string::npos) << "after '" << step.keys << "': " << session.screen().substr(typed);
    }
    // A narrower window: three columns, drawn on a cleared screen.
    at = session.screen().size();
    session.resize(58, 20);
    ASSERT_NE(session.waitFor("\x1b[2J", at), std::string::npos);
    ASSERT_NE(session.waitFor("channels 1-3 of 12", at), std::string::npos) << session.screen().substr(at);
    at = session.screen().size();
    ASSERT_TRUE(session.type("n"));
    ASSERT_NE(session.waitFor("other.xm (2/2)", at), std::string::npos) << session.screen().substr(at);
    ASSERT_TRUE(session.type("q"));
    ASSERT_TRUE(session.finish());
    ASSERT_TRUE(WIFEXITED(session.status()));
    EXPECT_EQ(WEXITSTATUS(session.status()), 0);
    expectRestored(session, "q");
}

TEST_F(XmplayView, EveryWayOutRestoresTheTerminal) {
    const std::string shortSong = (folder / "short.xm").string();
    writeModule(shortSong, 4, 3); // 0.24 s
    const struct {
        const char* how;
        std::vector<std::string> args;
        const char* keys; // none: the program ends by itself
        int signal;       // the signal that ends it, or 0 for exit code 0
    } ways[] = {
        {"q", {longSong}, "q", 0},
        {"Escape", {longSong}, "\x1b", 0},
        {"n past the last file", {longSong}, "n", 0},
        {"the song's end", {shortSong}, nullptr, 0},
        {"Ctrl-C", {longSong}, "\x03", SIGINT},
    };
    for (const auto& way : ways) {
        PtySession session(XMPLAY_PATH, way.args, {"SDL_AUDIODRIVER=dummy"});
        ASSERT_NE(session.waitFor("row"), std::string::npos) << way.how << ": " << session.screen();
        if (way.keys) {
            ASSERT_TRUE(session.type(way.keys)) << way.how;
        }
        ASSERT_TRUE(session.finish()) << way.how;
        if (way.signal) {
            ASSERT_TRUE(WIFSIGNALED(session.status())) << way.how << ": status " << session.status();
            EXPECT_EQ(WTERMSIG(session.status()), way.signal);
        } else {
            ASSERT_TRUE(WIFEXITED(session.status())) << way.how << ": status " << session.status();
            EXPECT_EQ(WEXITSTATUS(session.status()), 0) << way.how;
        }
        expectRestored(session, way.how);
    }
}

// Lines said while the view covers the screen (a file that cannot be played) come after it is gone,
// where they stay readable.
TEST_F(XmplayView, LinesSaidDuringTheViewFollowItsEnd) {
    const std::string missing = (folder / "missing.xm").string();
    PtySession session(XMPLAY_PATH, {missing, longSong}, {"SDL_AUDIODRIVER=dummy"});
    ASSERT_NE(session.waitFor("long.xm (2/2)"), std::string::npos) << session.screen();
    ASSERT_TRUE(session.type("q"));
    ASSERT_TRUE(session.finish());
    ASSERT_TRUE(WIFEXITED(session.status()));
    EXPECT_EQ(WEXITSTATUS(session.status()), 1); // a file could not be played
    const std::size_t left = session.screen().rfind(leaveScreen);
    ASSERT_NE(left, std::string::npos);
    EXPECT_NE(session.screen().find("xmplay: " + missing + ": no such file", left), std::string::npos)
        << session.screen().substr(left);
    expectRestored(session, "after a missing file");
}

// What is heard lags a seek by the output's latency: a burst of keys still moves once per key.
TEST_F(XmplayView, EveryKeyOfABurstCounts) {
    const std::string song = (folder / "orders.xm").string();
    writeModule(song, 64, 6, 8); // 7.68 s an order, 61 s in all
    PtySession session(XMPLAY_PATH, {song}, {"SDL_AUDIODRIVER=dummy"});
    ASSERT_NE(session.waitFor("order 0/8"), std::string::npos) << session.screen();
    const auto typeAndSee = [&](const std::vector<std::string>& keys, const std::string& shows) {
        const std::size_t typed = session.screen().size();
        for (const std::string& key : keys) {
            ASSERT_TRUE(session.type(key));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_NE(session.waitFor(shows, typed), std::string::npos)
            << "after " << keys.size() << " keys: " << positionLines(session.screen().substr(typed));
    };
    const std::string right = "\x1b[C";
    const std::string left = "\x1b[D";
    // Paused, three presses in one read: 30 s on.
    typeAndSee({" "}, "PAUSED");
    typeAndSee({right + right + right}, "PAUSED  0:30 / 1:01");
    typeAndSee({left}, "PAUSED  0:20 / 1:01");
    // Playing, presses a tenth of a second apart, each before the one before is heard.
    typeAndSee({" "}, "0:2");
    typeAndSee({left, left}, "\n0:0");
    typeAndSee({right, right, right, right}, "\n0:4");
    // Orders the same way: from order 5 (the 40 s above), three down are order 2.
    typeAndSee({}, "order 5/8");
    typeAndSee({"\x1b[B", "\x1b[B", "\x1b[B"}, "order 2/8");
    typeAndSee({"\x1b[A\x1b[A\x1b[A\x1b[A"}, "order 6/8");
    ASSERT_TRUE(session.type("q"));
    ASSERT_TRUE(session.finish());
}

// The digits name the columns on show, so every channel can be muted from the keyboard, paused too.
TEST_F(XmplayView, DigitsMuteTheChannelsShown) {
    PtySession session(XMPLAY_PATH, {longSong}, {"SDL_AUDIODRIVER=dummy"}, 100, 30);
    ASSERT_NE(session.waitFor("channels 1-6 of 12"), std::string::npos) << session.screen();
    const struct {
        const char* keys;
        const char* shows;
    } steps[] = {{" ", "PAUSED"}, // a mute shows at once, though nothing plays
                 {">>>>>>", "channels 7-12 of 12"},
                 {"6", "12 muted"},
                 {"1", "7 muted"},
                 {"<<<", "channels 4-9 of 12"},
                 {"4", "7   "},
                 {"0", "channels 4-9"}};
    for (const auto& step : steps) {
        const std::size_t typed = session.screen().size();
        ASSERT_TRUE(session.type(step.keys)) << step.keys;
        ASSERT_NE(session.waitFor(step.shows, typed), std::string::npos)
            << "after '" << step.keys << "': " << session.screen().substr(typed);
    }
    // Channel 1 was never on show, so never muted; 0 (the tenth column) names no channel here.
    EXPECT_EQ(session.screen().find("1 muted"), std::string::npos);
    EXPECT_EQ(session.screen().find("13 muted"), std::string::npos);
    ASSERT_TRUE(session.type("q"));
    ASSERT_TRUE(session.finish());
}

// Files skipped and the load's warnings show in the view as they happen, and stay after it.
TEST_F(XmplayView, SkippedFilesAndWarningsShowInTheView) {
    const std::string missing = (folder / "missing.xm").string();
    const std::string cut = (folder / "cut.xm").string();
    {
        std::ifstream in(longSong, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        bytes.resize(bytes.size() - 10);
        std::ofstream(cut, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    PtySession session(XMPLAY_PATH, {"--mute-channels", "3,13-14", missing, cut, longSong},
                       {"SDL_AUDIODRIVER=dummy"}, 80, 24);
    std::size_t at = session.waitFor("cut.xm (2/3)");
    ASSERT_NE(at, std::string::npos) << session.screen();
    for (const char* said : {"skipped missing.xm: no such file", "cut.xm: warning: the file ends",
                             "names channels 13-14, but the module has 12"}) {
        EXPECT_NE(session.waitFor(said, at), std::string::npos)
            << said << ": " << session.screen().substr(at);
    }
    // The next file's view no longer shows them.
    at = session.screen().size();
    ASSERT_TRUE(session.type("n"));
    at = session.waitFor("long.xm (3/3)", at);
    ASSERT_NE(at, std::string::npos);
    ASSERT_NE(session.waitFor("q quit", at), std::string::npos);
    EXPECT_EQ(session.screen().find("skipped", at), std::string::npos);
    EXPECT_NE(session.screen().find("long.xm: warning: --mute-channels", at), std::string::npos);
    ASSERT_TRUE(session.type("q"));
    ASSERT_TRUE(session.finish());
    EXPECT_EQ(WEXITSTATUS(session.status()), 1); // a file could not be played
}

// The lines of the last whole frame drawn, as the window shows them: each frame starts at the top
// left, each line ends by clearing to the window's edge.
std::vector<std::string> lastFrame(const std::string& drawn) {
    const std::size_t last = drawn.rfind("\x1b[H");
    const std::size_t home = drawn.rfind("\x1b[H", last - 1) + 3;
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t at = home; at < last; ++at) {
        if (drawn[at] != '\x1b') {
            if (drawn[at] != '\r' && drawn[at] != '\n') line += drawn[at];
            continue;
        }
        const std::size_t letter = drawn.find_first_of("ABCDEFGHJKSTfmhl", at + 2);
        if (drawn[letter] == 'K') {
            lines.push_back(line);
            line.clear();
        }
        at = letter;
    }
    return lines;
}

// At any width every line fits, and what matters most is there whole: the place in the list, the
// time, the row, the channels shown.
TEST_F(XmplayView, EveryWidthShowsWholeNumbers) {
    const std::string named = (folder / "a_module_with_a_rather_long_file_name.xm").string();
    writeModule(named, 64, 31);
    for (const int columns : {40, 60, 80, 200}) {
        PtySession session(XMPLAY_PATH, {"--mute-channels", "13", named, otherSong},
                           {"SDL_AUDIODRIVER=dummy"}, columns, 24);
        ASSERT_NE(session.waitFor("q quit"), std::string::npos) << columns << ": " << session.screen();
        ASSERT_TRUE(session.type(" "));
        std::size_t at = session.waitFor("PAUSED");
        // Two frames more: the one between them is whole.
        at = session.waitFor("\x1b[H", session.waitFor("\x1b[H", at));
        ASSERT_NE(at, std::string::npos);
        const std::vector<std::string> lines = lastFrame(session.screen().substr(0, at));
        ASSERT_EQ(lines.size(), 24u) << columns;
        for (const std::string& line : lines)
            EXPECT_LE(static_cast<int>(line.size()), columns) << line;
        const int shown = std::min(visibleChannels(columns), 12);
        EXPECT_NE(lines[0].find(" (1/2)"), std::string::npos) << lines[0];
        const std::string range = "channels 1-" + std::to_string(shown) + " of 12";
        EXPECT_EQ(lines[0].find(range) != std::string::npos, shown < 12) << lines[0];
        EXPECT_EQ(lines[1].rfind("PAUSED  0:00 / 0:39  ", 0), 0u) << lines[1];
        EXPECT_NE(lines[1].find("row 0/64"), std::string::npos) << lines[1];
        EXPECT_NE(lines[1].find("order 0/1"), std::string::npos) << lines[1];
        EXPECT_EQ(lines[1].find("gain +0 dB") != std::string::npos, columns >= 60) << lines[1];
        // The warning, wrapped at spaces: its numbers whole.
        std::string said;
        for (const std::string& line : lines)
            said += line + " ";
        EXPECT_NE(said.find("names channel 13, but the module has 12 channels"), std::string::npos) << said;
        ASSERT_TRUE(session.type("q"));
        ASSERT_TRUE(session.finish());
    }
}

// `l` loops the song playing: a song of a second plays on past its end until `l` again; --loops 0
// plays for ever until `l` ends it at the end of its pass. [ and ] seek by a second.
TEST_F(XmplayView, LoopKeyAndFineSeeks) {
    const std::string second = (folder / "second.xm").string();
    writeModule(second, 16, 3); // 0.96 s
    {
        PtySession session(XMPLAY_PATH, {second}, {"SDL_AUDIODRIVER=dummy"});
        ASSERT_NE(session.waitFor("row"), std::string::npos) << session.screen();
        ASSERT_TRUE(session.type("l"));
        ASSERT_NE(session.waitFor("LOOP"), std::string::npos) << session.screen();
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        // Still playing (it reads keys): turn looping off, and the song ends by itself.
        ASSERT_TRUE(session.type("l"));
        ASSERT_TRUE(session.finish());
        EXPECT_EQ(WEXITSTATUS(session.status()), 0);
    }
    {
        PtySession session(XMPLAY_PATH, {"--loops", "0", second}, {"SDL_AUDIODRIVER=dummy"});
        ASSERT_NE(session.waitFor("LOOP"), std::string::npos) << session.screen();
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        ASSERT_TRUE(session.type("l"));
        ASSERT_TRUE(session.finish());
        EXPECT_EQ(WEXITSTATUS(session.status()), 0);
        // The time ran past one pass while it looped.
        EXPECT_NE(session.screen().find("\n0:02 / 0:02"), std::string::npos);
    }
    PtySession session(XMPLAY_PATH, {longSong}, {"SDL_AUDIODRIVER=dummy"});
    ASSERT_NE(session.waitFor("row"), std::string::npos);
    ASSERT_TRUE(session.type(" "));
    ASSERT_NE(session.waitFor("PAUSED  0:00"), std::string::npos);
    std::size_t typed = session.screen().size();
    ASSERT_TRUE(session.type("]]]"));
    ASSERT_NE(session.waitFor("PAUSED  0:03 / 0:39", typed), std::string::npos)
        << session.screen().substr(typed);
    typed = session.screen().size();
    ASSERT_TRUE(session.type("["));
    ASSERT_NE(session.waitFor("PAUSED  0:02 / 0:39", typed), std::string::npos)
        << session.screen().substr(typed);
    ASSERT_TRUE(session.type("q"));
    ASSERT_TRUE(session.finish());
}

TEST_F(XmplayView, NoUiKeepsTheStatusLine) {
    PtySession session(XMPLAY_PATH, {"--no-ui", longSong, otherSong}, {"SDL_AUDIODRIVER=dummy"});
    ASSERT_NE(session.waitFor("playing long.xm (1/2)  \"test module\"  0:39\r\n"), std::string::npos)
        << session.screen();
    ASSERT_NE(session.waitFor("order 0/1"), std::string::npos) << session.screen();
    ASSERT_TRUE(session.type("n"));
    ASSERT_NE(session.waitFor("playing other.xm (2/2)"), std::string::npos) << session.screen();
    ASSERT_TRUE(session.type("q"));
    ASSERT_TRUE(session.finish());
    EXPECT_EQ(session.screen().find(enterScreen), std::string::npos);
    EXPECT_EQ(session.localFlags() & (ICANON | ECHO), tcflag_t{ICANON | ECHO});
}

// A mute is heard within 0.1 s of its key on xmplay's short ring. SDL's disk driver writes what the
// device plays as it plays it, so the file's size when the key is typed is what had been heard then
// (at most its write buffer more, which only makes the figure larger).
TEST_F(XmplayView, AMuteIsHeardWithinATenthOfASecond) {
    constexpr std::int64_t rate = 32000;
    constexpr std::int64_t bytesPerFrame = 4;
    const fs::path live = folder / "live.raw";
    const auto framesHeard = [&] {
        std::error_code missing;
        const auto bytes = fs::file_size(live, missing);
        return missing ? std::int64_t{0} : static_cast<std::int64_t>(bytes) / bytesPerFrame;
    };
    // Only channel 1 plays; its mute leaves silence.
    PtySession session(XMPLAY_PATH, {"--solo", "1", longSong},
                       {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + live.string()});
    ASSERT_NE(session.waitFor("0:01 / "), std::string::npos) << session.screen();
    const std::int64_t keyFrame = framesHeard();
    ASSERT_TRUE(session.type("1"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::int64_t after = framesHeard();
    ASSERT_TRUE(session.type("q"));
    ASSERT_TRUE(session.finish());
    const std::vector<std::int16_t> samples = readSoundSamples(live.string());
    const auto lastSound =
        std::find_if(samples.rbegin(), samples.rend(), [](std::int16_t s) { return s != 0; });
    ASSERT_NE(lastSound, samples.rend()) << "nothing was heard";
    const auto silentFrom = static_cast<std::int64_t>(samples.rend() - lastSound) / 2;
    // It played up to the key, and the silence came before the program left.
    EXPECT_GT(silentFrom, keyFrame - rate / 100);
    EXPECT_LT(silentFrom, after);
    const double latency = static_cast<double>(silentFrom - keyFrame) / rate;
    EXPECT_LT(latency, 0.1) << "heard " << latency << " s after the key";
    RecordProperty("muteHeardMilliseconds", static_cast<int>(std::lround(latency * 1000.0)));
}

} // namespace
