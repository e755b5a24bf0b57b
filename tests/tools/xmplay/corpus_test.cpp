// xmplay over the real XM files: --info and a 10-second --wav of each, and the dry run's length
// (which gives xmplay its lengths) against the replay engine's own position flow.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "music/module/song_scan.h"
#include "music/parts/file_stream.h"
#include "music/parts/song.h"
#include "music/player/player.h"
#include "music/player/song_end_watch.h"
#include "tests/support/case_name.h"
#include "tools/xmplay/xmplay.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t rate = 32000;
constexpr double renderSeconds = 10.0;

struct CorpusFile {
    std::string path;
    std::map<std::string, std::string> manifest; // column name -> value
};

// The files named in MANIFEST.tsv, with their columns.
std::vector<CorpusFile> corpusFiles() {
    std::vector<CorpusFile> files;
    std::ifstream manifest(fs::path(INTRO_CORPUS_DIR) / "MANIFEST.tsv");
    std::string line;
    std::vector<std::string> columns;
    while (std::getline(manifest, line)) {
        std::vector<std::string> fields;
        std::istringstream row(line);
        for (std::string field; std::getline(row, field, '\t');)
            fields.push_back(field);
        if (columns.empty()) {
            columns = fields;
            continue;
        }
        CorpusFile file;
        for (std::size_t i = 0; i < fields.size() && i < columns.size(); ++i)
            file.manifest[columns[i]] = fields[i];
        file.path = (fs::path(INTRO_CORPUS_DIR) / file.manifest["file"]).string();
        files.push_back(file);
    }
    return files;
}

void PrintTo(const CorpusFile& file, std::ostream* out) {
    *out << file.path;
}

class XmplayCorpus : public ::testing::TestWithParam<CorpusFile> {
  protected:
    void SetUp() override {
        folder = fs::path(::testing::TempDir()) / ("xmplay_corpus_" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
};

// Without the corpus folder there is nothing to run.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(XmplayCorpus);

TEST_P(XmplayCorpus, InfoDescribesTheFile) {
    const CorpusFile& file = GetParam();
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(runXmplay(std::vector<std::string>{"--info", file.path}, out, err), exitSuccess) << err.str();
    const std::string info = out.str();
    EXPECT_NE(info.find("Channels     " + file.manifest.at("channels") + "\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Instruments  " + file.manifest.at("instruments") + "\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Orders       " + file.manifest.at("song_length") + ","), std::string::npos) << info;
    EXPECT_NE(info.find("speed " + file.manifest.at("tempo") + ", " + file.manifest.at("bpm") + " BPM"),
              std::string::npos)
        << info;
    // Every sample with sound states its bits as the file stores them.
    EXPECT_EQ(info.find(", 0-bit,"), std::string::npos) << info;
    EXPECT_NE(info.find("Length       "), std::string::npos);
}

TEST_P(XmplayCorpus, TenSecondWav) {
    const CorpusFile& file = GetParam();
    const std::string output = (folder / "ten.wav").string();
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(runXmplay(std::vector<std::string>{"--wav", output, "--seconds", "10", file.path}, out, err),
              exitSuccess)
        << err.str();
    std::ifstream wav(output, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(wav), std::istreambuf_iterator<char>()};
    ASSERT_EQ(bytes.size(), 44u + static_cast<std::size_t>(renderSeconds * rate) * 4);
    const bool sound = std::any_of(bytes.begin() + 44, bytes.end(), [](char b) { return b != 0; });
    EXPECT_TRUE(sound);
}

// The dry run must end where the engine's own playback ends: tick a play (no mixing), its watch
// looking at every row, until the watch sees the song come round, and compare frame counts.
TEST_P(XmplayCorpus, DryRunLengthMatchesTheEngine) {
    const CorpusFile& file = GetParam();
    std::string error;
    useFileStreams();
    Song* song = loadSong(file.path.c_str(), nullptr, &error);
    ASSERT_NE(song, nullptr) << error;
    const SongScan scan = scanSong(*song->module, rate, 1, static_cast<std::int64_t>(maxRowsPerPass) * rate);
    EXPECT_TRUE(scan.ended);
    PlayState play;
    startPlay(play, *song->module, rate, 1);
    std::int64_t rows = 0;
    for (std::int64_t ticks = 0; play.watch.endFrame < 0 && ticks <= scan.ticks + 1; ++ticks) {
        const bool rowTick = play.tick == 0;
        playTick(play);
        if (rowTick && play.watch.endFrame < 0) ++rows;
    }
    EXPECT_EQ(play.watch.endFrame, scan.frames);
    EXPECT_EQ(rows, scan.rows);
    freeSong(song);
}

INSTANTIATE_TEST_SUITE_P(Files, XmplayCorpus, ::testing::ValuesIn(corpusFiles()), [](const auto& info) {
    return caseName(fs::path(info.param.path).stem().string());
});

} // namespace
