// Corpus tests of the whole engine: every real XM file renders without faults and is heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "music/module/module.h"
#include "music/player/player.h"
#include "music/player/replay.h"
#include "tests/support/case_name.h"
#include "tests/support/song_render.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

// A minute of music; a sanitized build checks the first 20 seconds, which covers the start of
// every pattern flow in the corpus, at a cost CI can carry three times over.
constexpr double renderSeconds = sanitized ? 20.0 : 60.0;

// RMS in 16-bit units below which a render counts as silent (about -56 dBFS).
constexpr double audibleRms = 50.0;

std::vector<std::string> corpusFiles() {
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(INTRO_CORPUS_DIR, error)) {
        if (entry.path().extension() == ".xm") files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    // Without the corpus one case remains, which skips.
    if (files.empty()) files.emplace_back();
    return files;
}

std::string testName(const testing::TestParamInfo<std::string>& info) {
    const std::string name = caseName(std::filesystem::path(info.param).stem().string());
    return name.empty() ? "absent" : name;
}

// Whether any pattern the order list plays holds a note.
bool playsNotes(const Module& song) {
    for (std::int32_t order = 0; order < songOrderCount(song); ++order) {
        const std::int32_t number = song.orderTable[static_cast<std::size_t>(order)];
        if (number >= song.patternCount) continue;
        const Pattern& pattern = song.patterns[number];
        const std::int64_t cells = std::int64_t{pattern.rows} * song.channelCount;
        for (std::int64_t i = 0; i < cells; ++i) {
            const std::uint8_t note = pattern.cells[static_cast<std::size_t>(i)].note;
            if (note >= 1 && note <= sampleMapSize) return true;
        }
    }
    return false;
}

// Where the song stands must always name a row that exists (or row 0 of an empty pattern).
bool positionInRange(const PlayState& play) {
    const Module& song = *play.module;
    const std::int32_t orders = std::max(songOrderCount(song), 1);
    if (play.orderPosition < 0 || play.orderPosition >= orders) return false;
    const std::int32_t number = song.orderTable[static_cast<std::size_t>(play.orderPosition)];
    const std::int32_t rows = number < song.patternCount ? song.patterns[number].rows : 0;
    return play.row >= 0 && play.row < std::max(rows, 1);
}

class ReplayRender : public testing::TestWithParam<std::string> {};

TEST_P(ReplayRender, PlaysCleanly) {
    const std::string& path = GetParam();
    if (path.empty()) GTEST_SKIP() << "no corpus at " << INTRO_CORPUS_DIR;

    bool hasNotes = false;
    bool checkedNotes = false;
    std::int64_t badPositions = 0;
    std::int64_t nonFinite = 0;
    RenderOptions options;
    options.seconds = renderSeconds;
    options.stop = [&](const PlayState& play, std::int64_t) {
        if (!checkedNotes) {
            hasNotes = playsNotes(*play.module);
            checkedNotes = true;
        }
        if (!positionInRange(play)) ++badPositions;
        // Asked after every block: the play's float mix of the block just mixed.
        nonFinite +=
            std::count_if(play.mix.begin(), play.mix.end(), [](float v) { return !std::isfinite(v); });
        return false;
    };
    std::vector<std::int16_t> pcm;
    std::string error;
    ASSERT_TRUE(renderSongFile(path.c_str(), options, pcm, error)) << error;

    EXPECT_EQ(pcm.size(), static_cast<std::size_t>(renderSeconds * options.rate) * 2);
    EXPECT_EQ(nonFinite, 0);
    EXPECT_EQ(badPositions, 0);
    double sum = 0.0;
    for (std::int16_t v : pcm)
        sum += static_cast<double>(v) * v;
    const double rms = std::sqrt(sum / static_cast<double>(std::max<std::size_t>(pcm.size(), 1)));
    if (hasNotes) {
        EXPECT_GT(rms, audibleRms) << "the file has notes but the render is silent";
    } else {
        EXPECT_EQ(rms, 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, ReplayRender, testing::ValuesIn(corpusFiles()), testName);

} // namespace
