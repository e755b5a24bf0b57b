// What xmplay plays and for how long: folders and playlists expanded, times as --start takes them,
// and where a live playback ends as the looping key turns on and off.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "tools/xmplay/loop_control.h"
#include "tools/xmplay/options.h"
#include "tools/xmplay/playlist.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh folder named with the process id, emptied before the test and removed
// after it, so separate test processes never share files.
class XmplayPlaylist : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::path(::testing::TempDir()) / ("xmplay_playlist_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // The ofstream is a temporary that is closed at the end of its statement, so the file is
    // complete on disk when its path is returned.
    std::string file(const std::string& name, const std::string& text = "x") {
        const fs::path path = folder / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    // The path as the walk of a folder gives it, with the system's separators.
    std::string at(const std::string& name) const {
        // make_preferred turns each '/' in the name into the system's separator, so results
        // compare equal to paths found by a folder walk.
        return (folder / fs::path(name).make_preferred()).string();
    }

    fs::path folder;
};

// Only .xm and .mod files match, whatever their case, in every subfolder; notes, readme and the
// .bak file are skipped, and an empty subfolder adds nothing.
TEST_F(XmplayPlaylist, AFolderPlaysEveryModuleUnderItByName) {
    for (const char* name :
         {"b.xm", "A.MOD", "notes.txt", "sub/c.Xm", "sub/deeper/a.mod", "z/readme", "c.xm.bak"})
        file(name);
    fs::create_directories(folder / "empty");
    const std::vector<std::string> inputs{folder.string()};
    const Playlist playlist = expandInputs(inputs);
    EXPECT_EQ(playlist.files,
              (std::vector<std::string>{at("A.MOD"), at("b.xm"), at("sub/c.Xm"), at("sub/deeper/a.mod")}));
    EXPECT_TRUE(playlist.problems.empty());
    const std::vector<std::string> empty{at("empty")};
    const Playlist none = expandInputs(empty);
    EXPECT_TRUE(none.files.empty());
    // A folder with nothing to play is a problem rather than an empty result.
    EXPECT_EQ(none.problems, std::vector<std::string>{at("empty") + ": holds no .xm or .mod file"});
}

// The outer playlist mixes CRLF endings, a header, a comment, a blank line, padded spaces, an
// absolute folder, a nested playlist and a missing file.
TEST_F(XmplayPlaylist, PlaylistEntriesAreRelativeToTheirFolder) {
    file("songs/one.xm");
    file("songs/two.mod");
    file("lists/inner.m3u8", "../songs/two.mod\n");
    const std::string outer =
        file("lists/outer.M3U", "#EXTM3U\r\n# a comment\r\n\r\n  ../songs/one.xm  \r\n" + at("songs") +
                                    "\r\ninner.m3u8\r\nmissing.xm\r\n");
    const std::vector<std::string> inputs{outer, "plain.xm"};
    // Relative entries are joined to the playlist's folder without resolving "..", a folder entry
    // expands in place and a nested playlist adds its files in place. The plain input is kept as
    // given although no such file exists.
    const Playlist playlist = expandInputs(inputs);
    // A missing entry stays: it says so when its turn comes.
    EXPECT_EQ(playlist.files, (std::vector<std::string>{
                                  (fs::path(at("lists")) / "../songs/one.xm").string(), at("songs/one.xm"),
                                  at("songs/two.mod"), (fs::path(at("lists")) / "../songs/two.mod").string(),
                                  (fs::path(at("lists")) / "missing.xm").string(), "plain.xm"}));
    EXPECT_TRUE(playlist.problems.empty());
}

TEST_F(XmplayPlaylist, PlaylistsAreBounded) {
    // A playlist naming itself stops at the depth bound.
    const std::string self = file("self.m3u", "self.m3u\nsong.xm\n");
    const std::vector<std::string> selfInput{self};
    const Playlist looped = expandInputs(selfInput);
    EXPECT_EQ(looped.files.size(), static_cast<std::size_t>(maxPlaylistDepth));
    ASSERT_EQ(looped.problems.size(), 1u);
    EXPECT_NE(looped.problems[0].find("nest deeper than 8"), std::string::npos) << looped.problems[0];
    // Too large, unreadable, empty.
    const std::string large = file("large.m3u", std::string(maxPlaylistBytes + 1, '#'));
    const std::string empty = file("empty.m3u", "# nothing\n");
    const std::vector<std::string> bad{large, at("gone.m3u"), empty};
    const Playlist refused = expandInputs(bad);
    EXPECT_TRUE(refused.files.empty());
    ASSERT_EQ(refused.problems.size(), 3u);
    EXPECT_EQ(refused.problems[0], large + ": larger than 1 MiB, too large for a playlist");
    // rfind at position 0 tests only the prefix, because the system's reason for the failure
    // follows it.
    EXPECT_EQ(refused.problems[1].rfind(at("gone.m3u") + ": cannot be read: ", 0), 0u) << refused.problems[1];
    EXPECT_EQ(refused.problems[2], empty + ": names no file to play");
    // At most so many files in all.
    std::string many;
    // The loop runs maxPlaylistFiles + 1 times, one entry past the cap, so the list is cut and
    // exactly one problem is reported.
    for (std::size_t i = 0; i <= maxPlaylistFiles; ++i)
        many += "s.xm\n";
    const std::vector<std::string> manyInput{file("many.m3u", many)};
    const Playlist cut = expandInputs(manyInput);
    EXPECT_EQ(cut.files.size(), maxPlaylistFiles);
    EXPECT_EQ(cut.problems, std::vector<std::string>{"more than 10000 files to play; the rest are left out"});
}

TEST(XmplayOptions, StartTimes) {
    const struct {
        const char* text;
        // A negative value marks a refused case, so a refused parse is not checked against a time.
        double seconds; // -1: refused
    } cases[] = {{"75", 75.0},  {"7.5", 7.5},    {"1:15", 75.0},  {"1:02:03.5", 3723.5},
                 {"0:00", 0.0}, {"1:60", -1},    {"1:2:3:4", -1}, {"", -1},
                 {"-5", -1},    {"1e3", -1},     {"1.5:00", -1},  {":30", -1},
                 {"3:", -1},    {"4:00:00", -1}, {"nan", -1}};
    for (const auto& c : cases) {
        double seconds = -1.0;
        EXPECT_EQ(parseTime(c.text, seconds), c.seconds >= 0.0) << c.text;
        if (c.seconds >= 0.0) {
            EXPECT_DOUBLE_EQ(seconds, c.seconds) << c.text;
        }
    }
}

// The song's passes: the first 1000 frames long, each later one 800 (it restarts further in).
std::int64_t passes(std::int32_t k) {
    // Pass k ends at frame 1000 + 800 * (k - 1): 1000, 1800, 2600 and so on.
    return 1000 + 800 * static_cast<std::int64_t>(k - 1);
}

// Only the frame and the ended flag are set; every other field stays zero.
TxmPosition heard(std::int64_t frame, bool ended = false) {
    TxmPosition position{};
    position.frame = frame;
    position.ended = ended ? 1 : 0;
    return position;
}

TEST(XmplayLoopControl, ForEverUntilTheKeyThenToTheEndOfThePass) {
    constexpr std::int64_t noEnd = std::numeric_limits<std::int64_t>::max();
    // A pass count of 0 with no frame cap starts out looping.
    LoopControl loop(passes, 0, noEnd);
    EXPECT_TRUE(loop.looping());
    EXPECT_EQ(loop.step(heard(5000)), LoopControl::Step::Play);
    EXPECT_EQ(loop.shownEnd(500), 1000);
    // Frame 2000 lies between 1800 and 2600, in the third pass, so the end shown is 2600.
    EXPECT_EQ(loop.shownEnd(2000), 2600); // the third pass
    EXPECT_FALSE(loop.endsBefore(100000));
    // Turned off in the third pass, playback runs to that pass's end: 2599 still plays and 2600
    // ends.
    loop.toggle(2000); // off in the third pass
    EXPECT_FALSE(loop.looping());
    EXPECT_EQ(loop.shownEnd(2100), 2600);
    EXPECT_EQ(loop.step(heard(2599)), LoopControl::Step::Play);
    EXPECT_EQ(loop.step(heard(2600)), LoopControl::Step::End);
    EXPECT_TRUE(loop.endsBefore(2600));
    loop.toggle(2100); // on again
    // Turning looping back on after an End was reported lets the same frame play on.
    EXPECT_EQ(loop.step(heard(2600)), LoopControl::Step::Play);
}

TEST(XmplayLoopControl, LoopingAFiniteSongRestartsItAtItsEnd) {
    LoopControl loop(passes, 2, 50000);
    EXPECT_FALSE(loop.looping());
    // With two passes and a cap far away, the end shown is that of pass two, 1800.
    EXPECT_EQ(loop.shownEnd(0), 1800);
    EXPECT_EQ(loop.step(heard(1800, true)), LoopControl::Step::End);
    loop.toggle(100);
    EXPECT_EQ(loop.step(heard(1800, true)), LoopControl::Step::Restart);
    // Once: the end is heard a while longer, until the restart is.
    EXPECT_EQ(loop.step(heard(1800, true)), LoopControl::Step::Play);
    // Once a frame from the start is heard, the next end restarts again.
    EXPECT_EQ(loop.step(heard(20)), LoopControl::Step::Play);
    EXPECT_EQ(loop.step(heard(1800, true)), LoopControl::Step::Restart);
    // --seconds stops it wherever it is.
    EXPECT_EQ(loop.step(heard(50000)), LoopControl::Step::End);
    EXPECT_TRUE(loop.endsBefore(50000));
    LoopControl shortCap(passes, 2, 1500);
    // When the cap of 1500 comes before the end of pass two, the cap is the end shown.
    EXPECT_EQ(shortCap.shownEnd(0), 1500);
}

} // namespace
