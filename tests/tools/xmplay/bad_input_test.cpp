// Files xmplay cannot play: one line on stderr saying what is wrong, exit code 1, no crash, in
// every mode. Files that end early: they play, with one warning line, and exit 0.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/support/xm_builder.h"
#include "tools/xmplay/xmplay.h"

namespace {

namespace fs = std::filesystem;

// Pattern data of a built module starts after the header and the first pattern's header.
constexpr std::size_t patternDataOffset = sizeof(xmfile::Header) + sizeof(xmfile::PatternHeader);

std::vector<std::uint8_t> fullModule() {
    xm::Module module = xm::withSample(xm::sample8({0, 40, 80, 40, 0, -40, -80, -40}));
    module.channels = 2;
    xm::Pattern& pattern = module.patterns[0];
    pattern.rows = 64;
    pattern.cells.assign(128, xm::Cell{49, 1, 0x40, 0, 0});
    return xm::build(module);
}

std::vector<std::uint8_t> cut(std::vector<std::uint8_t> bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

std::vector<std::uint8_t> withChannels(std::uint16_t channels) {
    xm::Module module;
    module.channels = channels;
    return xm::build(module);
}

// What xmplay says on stderr besides its progress lines while rendering.
std::string diagnostics(const std::string& err) {
    std::istringstream lines(err);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("rendering ", 0) != 0) kept += line + "\n";
    }
    return kept;
}

std::vector<std::uint8_t> text(const std::string& s) {
    return {s.begin(), s.end()};
}

class XmplayBadInput : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::path(::testing::TempDir()) / ("xmplay_bad_" + std::to_string(getpid()));
        // Process numbers come round again (soon under Wine): a folder of an earlier run may be here.
        removeFolder();
        fs::create_directories(folder);
    }
    void TearDown() override { removeFolder(); }

    // Removes the folder, first giving back the rights a test took from its files (a read-only file
    // keeps Windows from removing it).
    void removeFolder() {
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(folder, ignored))
            fs::permissions(entry.path(), fs::perms::owner_all, ignored);
        fs::remove_all(folder, ignored);
    }

    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    int run(std::vector<std::string> args) {
        out.str({});
        err.str({});
        return runXmplay(args, out, err);
    }

    fs::path folder;
    std::ostringstream out;
    std::ostringstream err;
};

struct BadFile {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* reason; // part of the error line
};

TEST_F(XmplayBadInput, EveryBadFileGetsOneLineAndExitCode1) {
    const std::vector<std::uint8_t> full = fullModule();
    ASSERT_GT(full.size(), patternDataOffset + 200);
    const std::vector<BadFile> files{
        {"empty.xm", {}, "is empty"},
        {"text.xm", text("This is a text file and no module at all, but long enough."), "not an XM module"},
        {"short.xm", text("Exten"), "not an XM module"},
        {"too-many-channels.xm", withChannels(300), "channel count 300"},
    };
    const std::string output = (folder / "out.wav").string();
    for (const BadFile& file : files) {
        const std::string path = write(file.name, file.bytes);
        for (const std::vector<std::string>& mode :
             {std::vector<std::string>{"--info", path}, {"--wav", output, path}, {path}}) {
            EXPECT_EQ(run(mode), exitFailure) << file.name << " with " << mode[0];
            const std::string line = err.str();
            EXPECT_EQ(line.rfind("xmplay: " + path + ": ", 0), 0u) << line;
            EXPECT_NE(line.find(file.reason), std::string::npos) << file.name << ": " << line;
            EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
            EXPECT_TRUE(out.str().empty()) << out.str();
        }
    }
}

// Cut anywhere after the signature, a file plays as the loader loads it: exit 0 and one warning
// line in every mode.
TEST_F(XmplayBadInput, FilesThatEndEarlyPlayWithOneWarning) {
    const std::vector<std::uint8_t> full = fullModule();
    const std::vector<std::size_t> sizes{
        17, 100, 300, patternDataOffset - 4, patternDataOffset + 100, full.size() - 60, full.size() - 3};
    const std::string output = (folder / "out.wav").string();
    for (const std::size_t size : sizes) {
        const std::string path = write("cut.xm", cut(full, size));
        for (const std::vector<std::string>& mode :
             {std::vector<std::string>{"--info", path}, {"--wav", output, path}}) {
            EXPECT_EQ(run(mode), exitSuccess)
                << "cut at " << size << " with " << mode[0] << ": " << err.str();
            const std::string line = diagnostics(err.str());
            EXPECT_EQ(line.rfind("xmplay: " + path + ": warning: the file ends ", 0), 0u) << line;
            EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
        }
    }
}

// Cut inside its sample data, a file says where it ends and renders exactly as the
// same file padded with zeroes.
TEST_F(XmplayBadInput, FileCutInItsSampleDataRendersAsIfPadded) {
    const std::vector<std::uint8_t> full = fullModule();
    const std::string cutPath = write("cut.xm", cut(full, full.size() - 3));
    std::vector<std::uint8_t> padded = cut(full, full.size() - 3);
    padded.resize(full.size(), 0);
    const std::string paddedPath = write("padded.xm", padded);
    const std::string cutWav = (folder / "cut.wav").string();
    const std::string paddedWav = (folder / "padded.wav").string();
    ASSERT_EQ(run({"--wav", cutWav, cutPath}), exitSuccess) << err.str();
    EXPECT_EQ(
        diagnostics(err.str()),
        "xmplay: " + cutPath + ": warning: the file ends after " + std::to_string(full.size() - 3) +
            " bytes, while instrument 1's sample data is being read; the missing data is read as zeroes\n");
    ASSERT_EQ(run({"--wav", paddedWav, paddedPath}), exitSuccess) << err.str();
    EXPECT_TRUE(diagnostics(err.str()).empty()) << err.str();
    std::ifstream a(cutWav, std::ios::binary);
    std::ifstream b(paddedWav, std::ios::binary);
    const std::string cutBytes{std::istreambuf_iterator<char>(a), std::istreambuf_iterator<char>()};
    const std::string paddedBytes{std::istreambuf_iterator<char>(b), std::istreambuf_iterator<char>()};
    EXPECT_GT(cutBytes.size(), 44u);
    EXPECT_TRUE(cutBytes == paddedBytes);
}

// Counts the loader takes as stated: no channels and no orders play silence, and --info says so.
TEST_F(XmplayBadInput, NoChannelsOrNoOrdersPlaySilence) {
    xm::Module noOrders;
    noOrders.songLength = 0;
    for (const std::vector<std::uint8_t>& bytes : {withChannels(0), xm::build(noOrders)}) {
        const std::string path = write("silent.xm", bytes);
        const std::string output = (folder / "out.wav").string();
        ASSERT_EQ(run({"--wav", output, path}), exitSuccess) << err.str();
        EXPECT_TRUE(diagnostics(err.str()).empty()) << err.str();
        std::ifstream wav(output, std::ios::binary);
        const std::string pcm{std::istreambuf_iterator<char>(wav), std::istreambuf_iterator<char>()};
        ASSERT_GE(pcm.size(), 44u);
        EXPECT_TRUE(std::all_of(pcm.begin() + 44, pcm.end(), [](char c) { return c == 0; }));
        ASSERT_EQ(run({"--info", path}), exitSuccess) << err.str();
        EXPECT_TRUE(err.str().empty()) << err.str();
    }
    ASSERT_EQ(run({"--info", write("silent.xm", xm::build(noOrders))}), exitSuccess);
    EXPECT_NE(out.str().find("Orders       0,"), std::string::npos) << out.str();
}

TEST_F(XmplayBadInput, MissingFileAndDirectory) {
    const std::string missing = (folder / "missing.xm").string();
    EXPECT_EQ(run({"--wav", (folder / "out.wav").string(), missing}), exitFailure);
    EXPECT_EQ(err.str(), "xmplay: " + missing + ": no such file\n");
    // A folder plays what it holds: this one holds no module.
    EXPECT_EQ(run({"--info", folder.string()}), exitFailure);
    EXPECT_EQ(err.str(), "xmplay: " + folder.string() + ": holds no .xm or .mod file\n");
}

TEST_F(XmplayBadInput, UnreadableFile) {
    const std::string path = write("locked.xm", fullModule());
    fs::permissions(path, fs::perms::none);
    // Root reads every file, and Windows permissions do not forbid reading (they only make the file
    // read-only).
    if (std::ifstream(path, std::ios::binary).is_open()) {
        GTEST_SKIP() << "this user can read a file without permissions";
    }
    EXPECT_EQ(run({"--info", path}), exitFailure);
    EXPECT_NE(err.str().find("cannot be read"), std::string::npos) << err.str();
}

TEST_F(XmplayBadInput, TheCompleteFilePlays) {
    const std::string path = write("full.xm", fullModule());
    const std::string output = (folder / "out.wav").string();
    EXPECT_EQ(run({"--wav", output, path}), exitSuccess) << err.str();
    // Progress lines only, no complaint about the file.
    std::istringstream lines(err.str());
    for (std::string line; std::getline(lines, line);)
        EXPECT_EQ(line.rfind("rendering full.xm", 0), 0u) << line;
    // 64 rows of 6 ticks of 640 frames.
    EXPECT_EQ(fs::file_size(output), 44u + 64u * 6u * 640u * 4u);
    EXPECT_EQ(run({"--info", path}), exitSuccess) << err.str();
    EXPECT_NE(out.str().find("Channels     2"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("8 points, 8-bit, no loop"), std::string::npos) << out.str();
}

TEST_F(XmplayBadInput, UnwritableWavAndBadOptions) {
    const std::string path = write("full.xm", fullModule());
    EXPECT_EQ(run({"--wav", (folder / "no-such-folder" / "out.wav").string(), path}), exitFailure);
    EXPECT_NE(err.str().find("cannot be created"), std::string::npos) << err.str();
    EXPECT_EQ(run({"--wav", path, path}), exitFailure);
    EXPECT_NE(err.str().find("is the module itself"), std::string::npos) << err.str();
    EXPECT_EQ(fs::file_size(path), fullModule().size());
    EXPECT_EQ(run({path, "--rate", "5"}), exitUsage);
    const std::string line = err.str();
    EXPECT_NE(line.find("--rate takes"), std::string::npos) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
}

} // namespace
