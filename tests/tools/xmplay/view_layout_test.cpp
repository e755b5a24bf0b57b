// xmplay's lines at any width: fields by priority, names with an ellipsis, no number ever cut; and
// where a burst of seek keys counts from.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/xmplay/channel_list.h"
#include "tools/xmplay/line_layout.h"
#include "tools/xmplay/seek_anchor.h"
#include "tools/xmplay/terminal_view.h"

namespace {

// Each field has a priority (its second number); the higher it is, the longer the field stays as
// columns run out. The name, marked true, shortens before anything is dropped. "(2/7)" follows the
// name after one space, while the other fields are two spaces apart.
TEST(XmplayLineLayout, FieldsGoByPriorityAndNamesShortenFirst) {
    const std::vector<LineField> fields{{"long_module_name.xm", 3, true},
                                        {"(2/7)", 5, false, true},
                                        {"0:04 / 0:48", 8},
                                        {"bpm 125", 1},
                                        {"row 45/64", 7}};
    // Worked at 56 columns: in full the line needs 58, so the 19-character name is cut to 17
    // ("long_module_na..."). At 47 the name is down to 8; one column less and bpm (priority 1)
    // goes, so its 9 columns return the name to 16.
    const struct {
        int columns;
        const char* line;
    } cases[] = {
        {80, "long_module_name.xm (2/7)  0:04 / 0:48  bpm 125  row 45/64"},
        {56, "long_module_na... (2/7)  0:04 / 0:48  bpm 125  row 45/64"},
        {47, "long_... (2/7)  0:04 / 0:48  bpm 125  row 45/64"},
        {46, "long_module_n... (2/7)  0:04 / 0:48  row 45/64"}, // bpm goes: the name gets room again
        {38, "long_... (2/7)  0:04 / 0:48  row 45/64"},
        {30, "(2/7)  0:04 / 0:48  row 45/64"},
        {22, "0:04 / 0:48  row 45/64"},
        {12, "0:04 / 0:48"},
        {10, "row 45/64"}, // a less important field that still fits comes in
        {8, "(2/7)"},
        {4, ""},
    };
    // Below 30 columns the name (3) is gone, then "(2/7)" (5), then row (7). At 10 the time (11
    // characters) cannot fit, so row, 9 characters, fits in its place.
    for (const auto& c : cases)
        EXPECT_EQ(layoutLine(fields, c.columns), c.line) << c.columns;
    // Shortening keeps a name that fits, and cuts it to width - 3 characters plus "...": width 7
    // gives four letters.
    EXPECT_EQ(shortenedName("abcdefghij", 10), "abcdefghij");
    EXPECT_EQ(shortenedName("abcdefghij", 7), "abcd...");
}

// wrapWords takes the text, a width and a line limit. "the file ends at" fills 16 exactly, and
// breaks come only at spaces.
TEST(XmplayLineLayout, MessagesWrapAtSpaces) {
    EXPECT_EQ(wrapWords("the file ends at byte 5000 in pattern 3", 16, 3),
              (std::vector<std::string>{"the file ends at", "byte 5000 in", "pattern 3"}));
    // With two lines allowed, the last line kept ends in " ..." to show that words were left out,
    // still within 16 columns.
    EXPECT_EQ(wrapWords("the file ends at byte 5000 in pattern 3", 16, 2),
              (std::vector<std::string>{"the file ends at", "byte 5000 in ..."}));
    // A word longer than the width is cut with an ellipsis to exactly 12 characters.
    EXPECT_EQ(wrapWords("a_very_long_file_name.xm: gone", 12, 2),
              (std::vector<std::string>{"a_very_lo...", "gone"}));
    // Zero width gives no lines, and at width 2 no line may pass 2 characters, even though every
    // word is longer.
    EXPECT_TRUE(wrapWords("anything", 0, 3).empty());
    for (const std::string& line : wrapWords("a few words to wrap", 2, 2))
        EXPECT_LE(line.size(), 2u) << line;
}

// Splits at runs of whitespace, so the words of a line compare without their padding.
std::vector<std::string> tokens(const std::string& line) {
    std::istringstream words(line);
    std::vector<std::string> all;
    for (std::string word; words >> word;)
        all.push_back(word);
    return all;
}

bool hasDigit(const std::string& word) {
    return word.find_first_of("0123456789") != std::string::npos;
}

// A view whose every field is at a wide value, to crowd each line. The cell storage is static, so
// it outlives every ViewState built here.
ViewState busyView() {
    static std::vector<TxmCell> cells(64 * 32);
    ViewState view;
    view.fileName = "a_module_with_a_rather_long_file_name_indeed.xm";
    // fileIndex counts from 0 and is drawn from 1, as "(12/127)".
    view.fileIndex = 11;
    view.fileCount = 127;
    view.title = "Some Title Of 20 Chr";
    view.orders = 128;
    view.patternRows = 256;
    // 754 s is drawn as 12:34, and totalSeconds 3599 as 59:59.
    view.position.seconds = 754.0;
    view.position.order = 117;
    view.position.pattern = 203;
    view.position.row = 249;
    view.position.speed = 31;
    view.position.bpm = 255;
    view.totalSeconds = 3599.0;
    view.channels.resize(32);
    view.channels[13].silenced = 1;
    // firstChannel counts from 0, so the view's channel range starts at 14.
    view.firstChannel = 13;
    view.cells = cells;
    view.paused = true;
    view.gainDecibels = -23.0;
    // The last message is the newest. It is long enough that it must wrap on every width tested.
    view.messages = {
        "skipped b.xm: no such file",
        "c.xm: warning: the file ends at byte 5000, in pattern 17 of 42; the rest is read as zeroes"};
    return view;
}

// Every word holding a digit on a narrow line is a word of the same line drawn wide: no number is cut.
TEST(XmplayTerminalView, NoWidthCutsANumber) {
    const ViewState view = busyView();
    // A 1000-column render is the reference: every word it draws, plus every word of the messages,
    // is a word a narrower line may show.
    const std::vector<std::string> wide = renderView(view, 1000, 30);
    std::set<std::string> words;
    for (const std::string& line : wide)
        for (const std::string& word : tokens(line))
            words.insert(word);
    for (const std::string& message : view.messages)
        for (const std::string& word : tokens(message))
            words.insert(word);
    for (const int columns : {40, 60, 80, 200}) {
        const std::vector<std::string> lines = renderView(view, columns, 30);
        ASSERT_EQ(lines.size(), 30u);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_LE(static_cast<int>(lines[i].size()), columns) << lines[i];
            // The pattern rows and channel columns are whole columns by construction; the others:
            if (i >= 2 && i < 30 - 1 - messageLines) continue;
            const std::vector<std::string> said = tokens(lines[i]);
            for (std::size_t w = 0; w < said.size(); ++w) {
                const std::string& word = said[w];
                // The channels on show depend on the width.
                if (!hasDigit(word) || word.ends_with("...") || (w > 0 && said[w - 1] == "channels"))
                    continue;
                EXPECT_TRUE(words.count(word))
                    << columns << " columns, line " << i << ": '" << word << "' in '" << lines[i] << "'";
            }
        }
        // What matters most outlasts the rest at every width.
        EXPECT_NE(lines[1].find("PAUSED  12:34 / 59:59"), std::string::npos) << lines[1];
        EXPECT_NE(lines[1].find("row 249/256"), std::string::npos) << lines[1];
        EXPECT_NE(lines[0].find("(12/127)"), std::string::npos) << lines[0];
        EXPECT_NE(lines.back().find("q quit"), std::string::npos) << lines.back();
        // Under 60 columns the gain and the channel range may be dropped for the fields above.
        if (columns >= 60) {
            EXPECT_NE(lines[1].find("gain -23 dB"), std::string::npos) << lines[1];
            EXPECT_NE(lines[0].find("channels 14-"), std::string::npos) << lines[0];
        }
        // The newest message is there, whole or wrapped.
        std::string said;
        // The message area is the messageLines lines just above the last. They are joined with
        // spaces, so "pattern" and "17" still match when a wrap splits them.
        for (std::size_t i = lines.size() - 1 - messageLines; i + 1 < lines.size(); ++i)
            said += lines[i] + " ";
        EXPECT_NE(said.find("pattern 17"), std::string::npos) << columns << ": " << said;
    }
    const std::vector<std::string> line200 = renderView(view, 200, 30);
    EXPECT_NE(line200[0].find(view.fileName), std::string::npos);
    EXPECT_NE(line200[1].find("bpm 255"), std::string::npos);
}

// With showKeys the key help fills the body, and the text "|..." must not appear anywhere in it.
TEST(XmplayTerminalView, TheKeysTakeThePatternsPlace) {
    ViewState view = busyView();
    view.showKeys = true;
    const std::vector<std::string> lines = renderView(view, 80, 30);
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    EXPECT_NE(all.find("Keys"), std::string::npos) << all;
    EXPECT_NE(all.find("seek 10 s back, forward"), std::string::npos) << all;
    EXPECT_NE(all.find("q, Escape"), std::string::npos) << all;
    EXPECT_EQ(all.find("|..."), std::string::npos) << all;
}

// playingLine, given a width of 79, must keep "playing", the start of the file's name, the list
// place and the total time.
TEST(XmplayTerminalView, PlayingLineFitsEightyColumns) {
    ViewState view = busyView();
    const std::string line = playingLine(view, 79);
    EXPECT_LE(line.size(), 79u);
    EXPECT_EQ(line.rfind("playing a_module", 0), 0u) << line;
    EXPECT_NE(line.find("(12/127)"), std::string::npos) << line;
    EXPECT_NE(line.find("59:59"), std::string::npos) << line;
}

// Channels count from 0 and are written from 1. A consecutive run, even of two, becomes "a-b".
// Each non-empty text must parse back to the same list; the empty list is not parsed.
TEST(XmplayChannelList, ListsReadBack) {
    const struct {
        std::vector<std::int32_t> channels;
        const char* text;
    } cases[] = {{{0, 2, 3, 4}, "1,3-5"},
                 {{8}, "9"},
                 {{8, 9, 10, 11}, "9-12"},
                 {{}, ""},
                 {{0, 1, 5, 255}, "1-2,6,256"}};
    for (const auto& c : cases) {
        EXPECT_EQ(channelListText(c.channels), c.text);
        std::vector<std::int32_t> back;
        std::string error;
        if (!c.channels.empty()) {
            ASSERT_TRUE(parseChannelList(c.text, back, error)) << error;
            EXPECT_EQ(back, c.channels);
        }
    }
}

// A heard position with only the frame and order set; every other field is zero.
TxmPosition heardAt(std::int64_t frame, std::int32_t order = 0) {
    TxmPosition position{};
    position.frame = frame;
    position.order = order;
    return position;
}

// Presses a tenth of a second apart, while what is heard lags by 0.4 s and the frames of earlier
// seeks (one sharing the last one's target) are still to come.
TEST(XmplaySeekAnchor, EachSeekCountsFromThePreviousTarget) {
    // At 1000 frames a second, a step of 10000 is a 10 s seek and 100 ms of play is 100 frames.
    constexpr std::int32_t rate = 1000;
    SeekAnchor anchor(rate);
    std::int64_t now = 0;
    // With no seek pending, the base is simply the frame heard.
    EXPECT_EQ(anchor.frameBase(heardAt(17000)), 17000);
    const struct {
        std::int64_t step;   // the key's seek
        std::int64_t heard;  // the frame heard as it is pressed
        std::int64_t target; // where it seeks
    } presses[] = {{10000, 17000, 27000},
                   {10000, 17100, 37100},
                   {-10000, 27000, 27200},
                   {-10000, 37000, 17300},
                   {10000, 27100, 27400}};
    // Each base is the last target plus the time since it, not what is heard. The second press
    // gets 27000 + 100 = 27100 and seeks to 37100; the third gets 37100 + 100 and seeks back to
    // 27200.
    for (const auto& press : presses) {
        const std::int64_t from = anchor.frameBase(heardAt(press.heard));
        anchor.seekedToFrame(from + press.step, now);
        EXPECT_EQ(from + press.step, press.target) << press.heard;
        now += 100;
        // The first argument is the paused flag: false here, so time since the last seek counts as
        // play.
        anchor.tick(false, now);
    }
    // The last target, 27400, plus the 100 ms ticked since.
    EXPECT_EQ(anchor.pendingFrame(), std::optional<std::int64_t>(27500));
    // Once every seek must be heard, keys count from what is heard again.
    anchor.tick(false, now + 1000);
    EXPECT_FALSE(anchor.pendingFrame());
    EXPECT_EQ(anchor.frameBase(heardAt(28100)), 28100);
}

// Seeks stack with no tick between them: 30000 + 10000 gives 40000 at time 100.
TEST(XmplaySeekAnchor, PausedTargetsWait) {
    SeekAnchor anchor(1000);
    anchor.seekedToFrame(30000, 0);
    anchor.seekedToFrame(anchor.frameBase(heardAt(5000)) + 10000, 100);
    // Paused: nothing is heard and nothing plays for as long as it lasts.
    anchor.tick(true, 60000);
    // 59.9 s passed paused, yet the target has not moved.
    EXPECT_EQ(anchor.frameBase(heardAt(5000)), 40000);
    anchor.tick(false, 60500);
    // Only the 500 ms played since the pause count, so 40000 + 500.
    EXPECT_EQ(anchor.frameBase(heardAt(5100)), 40500);
    anchor.tick(false, 61200);
    // At 61200 the pending target is gone, so the base is the heard 40600.
    EXPECT_EQ(anchor.frameBase(heardAt(40600)), 40600);
}

// An order key counts from the last order target while one is pending, and from the heard order
// otherwise.
TEST(XmplaySeekAnchor, OrderKeysCountFromThePreviousOrderTarget) {
    SeekAnchor anchor(1000);
    EXPECT_EQ(anchor.orderBase(heardAt(0, 2)), 2);
    anchor.seekedToOrder(3, 0);
    anchor.tick(false, 100);
    EXPECT_EQ(anchor.orderBase(heardAt(100, 2)), 3);
    anchor.seekedToOrder(4, 100);
    anchor.tick(false, 500);
    EXPECT_EQ(anchor.orderBase(heardAt(600, 3)), 4);
    // Order seeks set no pending frame.
    EXPECT_FALSE(anchor.pendingFrame());
    anchor.tick(false, 1200);
    EXPECT_EQ(anchor.orderBase(heardAt(1200, 4)), 4);
    // Heard order 5 gives 5: once the target has lapsed, the heard order counts even where it
    // differs from the last target.
    EXPECT_EQ(anchor.orderBase(heardAt(1200, 5)), 5);
}

} // namespace
