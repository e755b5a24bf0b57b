// Corpus tests: every real XM file in the shared corpus loads and matches its manifest.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "music/parts/file_stream.h"
#include "music/parts/song.h"
#include "tests/support/xm_builder.h"

namespace {

// Taken from the INTRO_CORPUS_DIR macro. When the folder or its manifest is missing, the tests
// skip rather than fail.
const std::filesystem::path corpusDir = INTRO_CORPUS_DIR;

// One manifest row, holding the columns these tests compare; columns 1 and 2 of each row are not
// read.
struct ManifestEntry {
    std::string file;
    int channels = 0;
    int patterns = 0;
    int instruments = 0;
    int songLength = 0;
    int restart = 0;
    int tempo = 0;
    int bpm = 0;
    std::string frequencyTable;
};

// The first line is skipped as column names, and each later line is split on tabs. Rows with fewer
// than 11 fields are dropped, and std::stoi throws on a non-numeric count, which fails the calling
// test. An unreadable file gives an empty list, which the caller's ASSERT_FALSE rejects.
std::vector<ManifestEntry> readManifest() {
    std::vector<ManifestEntry> entries;
    std::ifstream in(corpusDir / "MANIFEST.tsv");
    std::string line;
    std::getline(in, line); // column names
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream row(line);
        std::string field;
        while (std::getline(row, field, '\t')) {
            fields.push_back(field);
        }
        if (fields.size() < 11) {
            continue;
        }
        entries.push_back({fields[0], std::stoi(fields[3]), std::stoi(fields[4]), std::stoi(fields[5]),
                           std::stoi(fields[6]), std::stoi(fields[7]), std::stoi(fields[8]),
                           std::stoi(fields[9]), fields[10]});
    }
    return entries;
}

// Selects file streams before every load. loadSong writes any failure reason into error, which
// feeds the assertion message.
xm::SongPtr loadFile(const std::filesystem::path& path, std::string& error) {
    useFileStreams();
    return xm::SongPtr(loadSong(path.string().c_str(), nullptr, &error));
}

TEST(Corpus, EveryFileLoadsAndMatchesTheManifest) {
    if (!std::filesystem::exists(corpusDir / "MANIFEST.tsv")) {
        GTEST_SKIP() << "no corpus at " << corpusDir;
    }
    const std::vector<ManifestEntry> entries = readManifest();
    ASSERT_FALSE(entries.empty());
    for (const ManifestEntry& entry : entries) {
        std::string error;
        xm::SongPtr song = loadFile(corpusDir / entry.file, error);
        ASSERT_TRUE(song) << entry.file << ": " << error;
        EXPECT_EQ(song->module->channelCount, entry.channels) << entry.file;
        // The manifest counts the file's patterns; order entries may name one the file lacks.
        EXPECT_EQ(song->module->patternCount, std::max(entry.patterns, song->module->usedPatternCount))
            << entry.file;
        EXPECT_EQ(song->module->instrumentCount, entry.instruments) << entry.file;
        EXPECT_EQ(song->module->songLength, entry.songLength) << entry.file;
        EXPECT_EQ(song->module->defaultSpeed, entry.tempo) << entry.file;
        EXPECT_EQ(song->module->defaultBpm, entry.bpm) << entry.file;
        EXPECT_EQ((song->module->songFlags & linearFrequencyFlag) != 0, entry.frequencyTable == "linear")
            << entry.file;
        // A restart position at or past the song length is not compared, so whatever the loader
        // keeps there goes unchecked.
        if (entry.restart < entry.songLength) {
            EXPECT_EQ(song->module->restartPosition, entry.restart) << entry.file;
        }
    }
}

TEST(Corpus, EveryXmFileInTheFolderLoads) {
    if (!std::filesystem::exists(corpusDir)) {
        GTEST_SKIP() << "no corpus at " << corpusDir;
    }
    int files = 0;
    for (const auto& item : std::filesystem::directory_iterator(corpusDir)) {
        // The extension comparison is exact, so files ending in upper-case .XM are skipped.
        if (item.path().extension() != ".xm") {
            continue;
        }
        ++files;
        std::string error;
        EXPECT_TRUE(loadFile(item.path(), error)) << item.path() << ": " << error;
    }
    // Makes a folder with no .xm files fail, since the loop alone would pass on it.
    EXPECT_GT(files, 0);
}

} // namespace
