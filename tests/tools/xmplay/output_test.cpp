// xmplay's rendered outputs: a WAV file, a WAV on standard output and raw PCM carry the same
// sound; several files follow one another; mute, solo and gain change exactly what they name.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "music/wav_header.h"
#include "tests/support/xm_builder.h"
#include "tools/xmplay/flac_file.h"
#include "tools/xmplay/xmplay.h"

namespace {

namespace fs = std::filesystem;

constexpr int channels = 4;

// Four channels, each playing the looped sample at its own pitch and panning, so every channel
// is heard and silencing any one of them changes the sound.
xm::Module fourVoices() {
    xm::Module module = xm::withSample(xm::sample8({0, 50, 90, 50, 0, -50, -90, -50}));
    module.instruments[0].samples[0].type = 1;
    module.instruments[0].samples[0].loopLengthBytes = 8;
    module.channels = channels;
    xm::Pattern& pattern = module.patterns[0];
    pattern.rows = 16;
    pattern.cells.assign(16 * channels, xm::Cell{});
    for (std::uint8_t c = 0; c < channels; ++c)
        pattern.cells[c] = xm::Cell{static_cast<std::uint8_t>(37 + 7 * c), 1, 0x30, 8, // 8xx: panning
                                    static_cast<std::uint8_t>(40 + 50 * c)};
    return module;
}

// The same module with the listed channels' cells emptied.
xm::Module without(xm::Module module, const std::vector<int>& emptied) {
    for (const int c : emptied) {
        for (std::size_t row = 0; row < module.patterns[0].rows; ++row)
            module.patterns[0].cells[row * channels + static_cast<std::size_t>(c)] = xm::Cell{};
    }
    return module;
}

class XmplayOutput : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::path(::testing::TempDir()) / ("xmplay_output_" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string write(const std::string& name, const xm::Module& module) {
        const std::vector<std::uint8_t> bytes = xm::build(module);
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    // What xmplay writes to standard output with these arguments; the test fails on a non-zero exit.
    std::string stdoutOf(std::vector<std::string> args) {
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(runXmplay(args, out, err), exitSuccess) << err.str();
        return out.str();
    }

    fs::path folder;
};

std::string slurp(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST_F(XmplayOutput, WavFileWavOnStandardOutputAndRawPcmHoldTheSameSound) {
    const std::string song = write("song.xm", fourVoices());
    const std::string wav = (folder / "out.wav").string();
    std::ostringstream report;
    std::ostringstream err;
    ASSERT_EQ(runXmplay(std::vector<std::string>{"--wav", wav, "--rate", "22050", song}, report, err),
              exitSuccess)
        << err.str();
    const std::string file = slurp(wav);
    ASSERT_GT(file.size(), wavHeaderBytes + 10000);
    EXPECT_EQ(stdoutOf({"--wav", "-", "--rate", "22050", song}), file);
    EXPECT_EQ(stdoutOf({"--stdout", "--rate", "22050", song}), file.substr(wavHeaderBytes));
}

TEST_F(XmplayOutput, SeveralFilesRenderOneAfterAnother) {
    const std::string first = write("first.xm", fourVoices());
    const std::string second = write("second.xm", without(fourVoices(), {0, 2}));
    const std::string both = stdoutOf({"--stdout", first, second});
    EXPECT_EQ(both, stdoutOf({"--stdout", first}) + stdoutOf({"--stdout", second}));
    // The WAV on a pipe states the length of both before their sound.
    const std::string wav = stdoutOf({"--wav", "-", first, second});
    EXPECT_EQ(wav.substr(0, wavHeaderBytes),
              std::string(reinterpret_cast<const char*>(
                              wavHeader(32000, static_cast<std::uint32_t>(both.size())).data()),
                          wavHeaderBytes));
    EXPECT_EQ(wav.substr(wavHeaderBytes), both);
}

TEST_F(XmplayOutput, SecondsCutEachFile) {
    const std::string song = write("song.xm", fourVoices());
    EXPECT_EQ(stdoutOf({"--stdout", "--seconds", "0.25", song, song}).size(), 2u * 8000u * 4u);
}

TEST_F(XmplayOutput, MuteAndSoloSilenceExactlyTheNamedChannels) {
    const std::string song = write("song.xm", fourVoices());
    struct Case {
        std::vector<std::string> choice;
        std::vector<int> emptied; // the channels that must not be heard
    };
    const std::vector<Case> cases{
        {{"--mute-channels", "2"}, {1}},
        {{"--mute-channels", "1,3-4"}, {0, 2, 3}},
        {{"--solo", "2-3"}, {0, 3}},
        {{"--solo", "1,2", "--mute-channels", "2"}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--stdout"};
        args.insert(args.end(), c.choice.begin(), c.choice.end());
        args.push_back(song);
        const std::string reference = write("reference.xm", without(fourVoices(), c.emptied));
        EXPECT_EQ(stdoutOf(args), stdoutOf({"--stdout", reference})) << c.choice[1];
    }
    // Channels a song lacks are passed over, with a warning that names them.
    EXPECT_EQ(stdoutOf({"--stdout", "--mute-channels", "9-12", song}), stdoutOf({"--stdout", song}));
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runXmplay(std::vector<std::string>{"--stdout", "--mute-channels", "2,5", "--solo", "1-6", song},
                        out, err),
              exitSuccess);
    EXPECT_NE(err.str().find("xmplay: " + song +
                             ": warning: --mute-channels names channel 5, but the module has 4 channels\n"),
              std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find(": warning: --solo names channels 5-6, but the module has 4 channels\n"),
              std::string::npos)
        << err.str();
}

// A start point renders exactly the rest of the whole render; --seconds counts from there.
TEST_F(XmplayOutput, StartPointsRenderTheRestOfTheSong) {
    xm::Module module = fourVoices();
    module.orders = {0, 0, 0}; // 16 rows of 6 ticks of 640 frames each: 61440 frames an entry
    const std::string song = write("song.xm", module);
    const std::string whole = stdoutOf({"--stdout", song});
    ASSERT_EQ(whole.size(), 3u * 61440 * 4);
    constexpr std::size_t bytesPerSecond = 32000 * 4;
    EXPECT_EQ(stdoutOf({"--stdout", "--start", "1", song}), whole.substr(bytesPerSecond));
    EXPECT_EQ(stdoutOf({"--stdout", "--start", "0:02.5", "--seconds", "2", song}),
              whole.substr(bytesPerSecond * 5 / 2, bytesPerSecond * 2));
    EXPECT_EQ(stdoutOf({"--stdout", "--start-order", "2", song}), whole.substr(2 * 61440 * 4));
    // Past the end, or an entry the song lacks: the file is not played, with one line that says why.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--stdout", "--start", "9", song},
                                                 {"--stdout", "--start-order", "3", song}}) {
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(runXmplay(args, out, err), exitFailure) << args[2];
        EXPECT_TRUE(out.str().empty());
        const std::string said = err.str();
        EXPECT_EQ(said.rfind("xmplay: " + song + ": --start", 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
}

// --loops 0 plays for ever; a render needs --seconds, which cuts it.
TEST_F(XmplayOutput, EndlessLoopsRenderUpToTheirSeconds) {
    const std::string song = write("song.xm", fourVoices());
    const std::string twice = stdoutOf({"--stdout", "--loops", "2", song});
    EXPECT_EQ(stdoutOf({"--stdout", "--loops", "0", "--seconds", "3", song}), twice.substr(0, 3 * 32000 * 4));
}

// -q says nothing but errors; -v says what each load found.
TEST_F(XmplayOutput, QuietAndVerbose) {
    const std::string song = write("song.xm", fourVoices());
    const std::string wav = (folder / "out.wav").string();
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runXmplay(std::vector<std::string>{"-q", "--mute-channels", "9", "--wav", wav, song}, out, err),
              exitSuccess);
    EXPECT_EQ(out.str() + err.str(), "");
    EXPECT_EQ(runXmplay(std::vector<std::string>{"-q", "--wav", wav, song, (folder / "gone.xm").string()},
                        out, err),
              exitFailure);
    EXPECT_EQ(err.str(), "xmplay: " + (folder / "gone.xm").string() + ": no such file\n");
    err.str({});
    EXPECT_EQ(runXmplay(std::vector<std::string>{"-v", "--stdout", song}, out, err), exitSuccess);
    EXPECT_NE(err.str().find(
                  "xmplay: " + song +
                  ": loaded XM 1.04 (\"xm_builder\"), 4 channels, 1 orders (restart at "
                  "0), 1 patterns, 1 instruments with 1 samples, linear frequencies, speed 6 at 125 BPM, "
                  "0:01 a pass; "),
              std::string::npos)
        << err.str();
}

// Every file, each once, in an order that changes from run to run.
TEST_F(XmplayOutput, ShufflePlaysEveryFileOnce) {
    std::vector<std::string> sorted;
    for (int i = 0; i < 8; ++i)
        sorted.push_back(write("song" + std::to_string(i) + ".xm", fourVoices()));
    const auto order = [&] {
        std::vector<std::string> args{"--shuffle", "--info", folder.string()};
        std::istringstream lines(stdoutOf(args));
        std::vector<std::string> files;
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with("File ")) files.push_back(line.substr(13, line.find(" (") - 13));
        return files;
    };
    bool changed = false;
    for (int run = 0; run < 4; ++run) {
        std::vector<std::string> files = order();
        changed = changed || files != sorted;
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, sorted);
    }
    EXPECT_TRUE(changed); // the same order four times: one chance in 40320^3
}

// The sound bytes of a WAV file: what its data chunk holds.
std::string wavData(const std::string& bytes) {
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        std::uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (bytes.compare(at, 4, "data") == 0) return bytes.substr(at + 8, size);
        at += 8 + size + (size & 1);
    }
    return {};
}

// --wav NAME.flac writes FLAC that decodes to exactly the WAV's samples; a build without an encoder
// refuses the name with one line and writes nothing.
TEST_F(XmplayOutput, FlacHoldsExactlyTheWavsSamples) {
    xm::Module module = fourVoices();
    module.orders = {0, 0, 0};
    const std::string song = write("song.xm", module);
    const std::string wav = (folder / "song.wav").string();
    const std::string flac = (folder / "song.FLAC").string();
    std::string reason;
    if (!flacWritable(reason)) {
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(runXmplay(std::vector<std::string>{"--wav", flac, song}, out, err), exitFailure);
        EXPECT_EQ(err.str(), "xmplay: " + reason + "\n");
        EXPECT_FALSE(fs::exists(flac));
        return;
    }
    stdoutOf({"--wav", wav, song});
    EXPECT_EQ(stdoutOf({"--wav", flac, song}),
              "xmplay: wrote " + flac + ": 0:05 (184320 frames at 32000 Hz)\n");
    if (std::system("flac --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no flac tool to decode with";
    const std::string decoded = (folder / "decoded.wav").string();
    ASSERT_EQ(std::system(("flac -d -s -f -o '" + decoded + "' '" + flac + "'").c_str()), 0);
    const std::string expected = wavData(slurp(wav));
    ASSERT_EQ(expected.size(), 184320u * 4);
    EXPECT_TRUE(wavData(slurp(decoded)) == expected);
    EXPECT_LT(fs::file_size(flac), fs::file_size(wav)); // compressed
    // An output that cannot be created says why in one line.
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(
        runXmplay(std::vector<std::string>{"--wav", (folder / "no" / "x.flac").string(), song}, out, err),
        exitFailure);
    EXPECT_EQ(err.str(), "xmplay: " + (folder / "no" / "x.flac").string() +
                             ": cannot be created: No such file or directory\n");
}

TEST_F(XmplayOutput, GainScalesTheSound) {
    const std::string song = write("song.xm", fourVoices());
    const std::string plain = stdoutOf({"--stdout", song});
    EXPECT_EQ(stdoutOf({"--stdout", "--gain", "0", song}), plain);
    const std::string quieter = stdoutOf({"--stdout", "--gain", "-6.0206", song});
    ASSERT_EQ(quieter.size(), plain.size());
    // -6.02 dB halves every sample, give or take the rounding of the two renders.
    const auto sample = [](const std::string& bytes, std::size_t i) {
        std::int16_t value = 0;
        std::memcpy(&value, bytes.data() + 2 * i, 2);
        return static_cast<int>(value);
    };
    int loudest = 0;
    for (std::size_t i = 0; i < plain.size() / 2; ++i) {
        EXPECT_NEAR(sample(quieter, i), sample(plain, i) / 2.0, 1.0) << "sample " << i;
        loudest = std::max(loudest, std::abs(sample(plain, i)));
        if (HasFailure()) break;
    }
    EXPECT_GT(loudest, 1000);
}

// The sound options reach the render: the tempo halves the length (and the WAV's header says so),
// separation 0 gives both sides the same samples, and cubic, nearest and a pitch change the sound.
TEST_F(XmplayOutput, SoundOptionsShapeTheRender) {
    const std::string song = write("song.xm", fourVoices());
    const std::string plain = stdoutOf({"--stdout", song});
    ASSERT_FALSE(plain.empty());
    const std::string fast = stdoutOf({"--stdout", "--tempo", "2", song});
    EXPECT_NEAR(static_cast<double>(fast.size()), plain.size() / 2.0, plain.size() * 0.01);
    const std::string wav = (folder / "fast.wav").string();
    stdoutOf({"--wav", wav, "--tempo", "2", song});
    EXPECT_EQ(wavData(slurp(wav)), fast);
    const std::string mono = stdoutOf({"--stdout", "--stereo", "0", song});
    ASSERT_EQ(mono.size(), plain.size());
    for (std::size_t frame = 0; frame + 4 <= mono.size(); frame += 4) {
        ASSERT_EQ(mono.compare(frame, 2, mono, frame + 2, 2), 0) << "frame " << frame / 4;
    }
    for (const std::vector<std::string>& changed : {std::vector<std::string>{"--interpolation", "cubic"},
                                                    {"--interpolation", "nearest"},
                                                    {"--pitch", "-300"}}) {
        std::vector<std::string> args{"--stdout"};
        args.insert(args.end(), changed.begin(), changed.end());
        args.push_back(song);
        EXPECT_NE(stdoutOf(args), plain) << changed[0] << " " << changed[1];
    }
    EXPECT_EQ(stdoutOf({"--stdout", "--interpolation", "linear", "--stereo", "100", "--tempo", "1", "--pitch",
                        "0", song}),
              plain);
}

} // namespace
