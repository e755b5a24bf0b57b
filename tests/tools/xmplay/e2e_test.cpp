// The xmplay program itself: exit codes, output files, playback to the end on SDL's dummy audio
// driver, a lost audio device, Ctrl-C without a terminal, render progress on a terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/sound_match.h"
#include "tests/support/xm_builder.h"
#include "tests/tools/xmplay/pty_session.h"

namespace {

namespace fs = std::filesystem;

struct Result {
    int code = -1;
    std::string out;
    std::string err;
};

// Writes a built module with one audible instrument; `rows` rows at speed `speed`.
void writeModule(const fs::path& path, std::uint16_t rows, std::uint16_t speed) {
    xm::Module module = xm::withSample(xm::sample8({0, 60, 90, 60, 0, -60, -90, -60}));
    module.instruments[0].samples[0].type = 1; // forward loop
    module.instruments[0].samples[0].loopLengthBytes = 8;
    module.speed = speed;
    module.channels = 1;
    module.patterns[0].rows = rows;
    module.patterns[0].cells.assign(rows, xm::Cell{});
    module.patterns[0].cells[0] = xm::Cell{49, 1, 0, 0, 0};
    const std::vector<std::uint8_t> bytes = xm::build(module);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string slurp(const fs::path& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Waits up to 5 s for the child to end, with its status; a child still running then is killed.
bool endsWithin5Seconds(pid_t child, int& status) {
    for (int i = 0; i < 500; ++i) {
        if (waitpid(child, &status, WNOHANG) == child) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return false;
}

class XmplayE2e : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::path(::testing::TempDir()) / ("xmplay_e2e_" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Runs xmplay with the arguments (already quoted for the shell), stdin from /dev/null, after `setup`
    // (shell commands and variable assignments).
    Result run(const std::string& arguments, const std::string& setup = "SDL_AUDIODRIVER=dummy") {
        const fs::path out = folder / "stdout.txt";
        const fs::path err = folder / "stderr.txt";
        const std::string command = setup + " " + std::string(XMPLAY_PATH) + " " + arguments +
                                    " <"
                                    " /dev/null >" +
                                    out.string() + " 2>" + err.string();
        const int status = std::system(command.c_str());
        Result result;
        result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        result.out = slurp(out);
        result.err = slurp(err);
        return result;
    }

    fs::path folder;
};

TEST_F(XmplayE2e, HelpAndUsageErrors) {
    const Result help = run("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out.rfind("usage: xmplay", 0), 0u) << help.out;
    const Result none = run("");
    EXPECT_EQ(none.code, 2);
    EXPECT_EQ(none.err, "xmplay: no XM file given (see xmplay --help)\n");
}

TEST_F(XmplayE2e, BadFilesExitWithOneLine) {
    const fs::path junk = folder / "junk.xm";
    std::ofstream(junk) << "definitely not a module, just some text";
    const fs::path empty = folder / "empty";
    fs::create_directories(empty);
    for (const std::string& target : {(folder / "missing.xm").string(), empty.string(), junk.string()}) {
        const Result result = run("'" + target + "'");
        EXPECT_EQ(result.code, 1) << target;
        EXPECT_EQ(result.err.rfind("xmplay: " + target + ": ", 0), 0u) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
}

TEST_F(XmplayE2e, WavRenderStopsAtTheSongsEnd) {
    const fs::path song = folder / "song.xm";
    writeModule(song, 16, 6);
    const fs::path wav = folder / "out.wav";
    const Result result = run("--wav '" + wav.string() + "' --loops 2 --rate 16000 '" + song.string() + "'");
    ASSERT_EQ(result.code, 0) << result.err;
    // Two passes of 16 rows of 6 ticks; a tick is 16000 x 5 / 250 = 320 frames.
    EXPECT_EQ(fs::file_size(wav), 44u + 2u * 16u * 6u * 320u * 4u);
    EXPECT_NE(result.out.find("wrote"), std::string::npos) << result.out;
}

TEST_F(XmplayE2e, PlaysToTheEndOnTheAudioDevice) {
    const fs::path song = folder / "song.xm";
    writeModule(song, 4, 3); // 4 rows of 3 ticks: 0.24 s
    const Result result = run("'" + song.string() + "'");
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_TRUE(result.err.empty()) << result.err;
}

TEST_F(XmplayE2e, NoAudioDeviceSaysWhyInOneLineAndOffersWav) {
    const fs::path song = folder / "song.xm";
    writeModule(song, 4, 3);
    const Result result = run("'" + song.string() + "'", "SDL_AUDIODRIVER=no-such-audio-driver");
    EXPECT_EQ(result.code, 1);
    // SDL's reason names the driver it could not use.
    EXPECT_EQ(result.err.rfind("xmplay: no audio device can be opened: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find("no-such-audio-driver"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("--wav"), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
}

TEST_F(XmplayE2e, SecondsCapStopsPlayback) {
    const fs::path song = folder / "long.xm";
    writeModule(song, 64, 31); // 64 rows of 31 ticks: about 40 s
    const Result result = run("--seconds 0.2 '" + song.string() + "'");
    EXPECT_EQ(result.code, 0) << result.err;
}

TEST_F(XmplayE2e, WavRenderProgressOffATerminalIsOneLinePerTenth) {
    const fs::path song = folder / "song.xm";
    writeModule(song, 64, 6);
    const Result result = run("--wav '" + (folder / "out.wav").string() + "' '" + song.string() + "'");
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.err.find('\r'), std::string::npos) << result.err;
    const auto lines = std::count(result.err.begin(), result.err.end(), '\n');
    EXPECT_GE(lines, 2) << result.err;
    EXPECT_LE(lines, 11) << result.err;
    EXPECT_EQ(result.err.rfind("rendering song.xm", 0), 0u) << result.err;
    EXPECT_NE(result.err.find("100%\n"), std::string::npos) << result.err;
}

// The header of a WAV file states exactly the whole frames that follow it.
bool validWav(const fs::path& path, std::uint32_t& dataBytes) {
    const std::string bytes = slurp(path);
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0) return false;
    const auto field = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i)
            value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
        return value;
    };
    dataBytes = field(40);
    return field(4) == bytes.size() - 8 && dataBytes == bytes.size() - 44 && dataBytes % 4 == 0;
}

// The lines of xmplay's stderr that are not progress.
std::vector<std::string> complaints(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream stream(err);
    for (std::string line; std::getline(stream, line);)
        if (line.rfind("rendering ", 0) != 0) lines.push_back(line);
    return lines;
}

// A render the disk cannot take ends with one line naming the file and exit code 1, within a liveness
// bound; where some sound reached the file it is a valid WAV of that sound.
TEST_F(XmplayE2e, DiskFaultsEndTheRenderWithOneLine) {
    const fs::path song = folder / "long.xm";
    writeModule(song, 64, 31); // about 40 s: 5 MB at 32000 Hz
    std::ofstream(folder / "file") << "not a folder";
    fs::create_directories(folder / "small");
    const bool mounted =
        std::system(
            ("mount -t tmpfs -o size=1m tmpfs '" + (folder / "small").string() + "' 2>/dev/null").c_str()) ==
        0;
    struct Case {
        std::string name;
        fs::path wav;
        std::string setup; // before the program, in the shell
        bool keepsSound;
    };
    std::vector<Case> cases = {
        {"a full disk (/dev/full)", "/dev/full", "", false},
        {"a folder under a regular file", folder / "file" / "out.wav", "", false},
        // SIGXFSZ ignored, so the write past 64 KiB fails instead of the signal ending the process.
        {"a file-size limit", folder / "limited.wav", "trap '' XFSZ; ulimit -f 64;", true},
    };
    if (mounted) cases.push_back({"a full tmpfs of 1 MiB", folder / "small" / "out.wav", "", true});
    for (const Case& c : cases) {
        const Result result = run("--wav '" + c.wav.string() + "' '" + song.string() + "'",
                                  c.setup + " SDL_AUDIODRIVER=dummy timeout 20");
        EXPECT_EQ(result.code, 1) << c.name << ": " << result.err;
        const std::vector<std::string> lines = complaints(result.err);
        ASSERT_EQ(lines.size(), 1u) << c.name << ": " << result.err;
        EXPECT_EQ(lines[0].rfind("xmplay: " + c.wav.string() + ": ", 0), 0u) << c.name << ": " << lines[0];
        if (!c.keepsSound) continue;
        std::uint32_t dataBytes = 0;
        EXPECT_TRUE(validWav(c.wav, dataBytes)) << c.name;
        EXPECT_GT(dataBytes, 0u) << c.name;
    }
    if (mounted) std::system(("umount '" + (folder / "small").string() + "'").c_str());
    if (!mounted) GTEST_SKIP() << "no right to mount a tmpfs: the full tmpfs case did not run";
}

TEST_F(XmplayE2e, CtrlCDuringAWavRenderKeepsWhatWasRendered) {
    const fs::path song = folder / "long.xm";
    writeModule(song, 64, 31);
    const fs::path wav = folder / "out.wav";
    const fs::path err = folder / "stderr.txt";
    const pid_t child = fork();
    if (child == 0) {
        // As the foreground program of a script: default signal handling, no terminal.
        std::signal(SIGINT, SIG_DFL);
        const int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(errFile, STDERR_FILENO);
        // A hundred passes at the lowest rate: minutes of rendering, 128 MB at most.
        execl(XMPLAY_PATH, XMPLAY_PATH, "--rate", "8000", "--loops", "100", "--wav", wav.c_str(),
              song.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);
    // Until 100 kB are out (a missing file counts as none).
    const auto written = [&] {
        std::error_code missing;
        const auto size = fs::file_size(wav, missing);
        return missing ? 0 : size;
    };
    for (int i = 0; i < 500 && written() < 100000; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(child, SIGINT);
    int status = 0;
    if (!endsWithin5Seconds(child, status)) FAIL() << "xmplay still rendered 5 s after Ctrl-C";
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 130);
    const std::vector<std::string> lines = complaints(slurp(err));
    ASSERT_EQ(lines.size(), 1u) << slurp(err);
    EXPECT_EQ(lines[0].rfind("xmplay: interrupted; " + wav.string() + " holds the first ", 0), 0u)
        << lines[0];
    std::uint32_t dataBytes = 0;
    EXPECT_TRUE(validWav(wav, dataBytes));
    EXPECT_GE(dataBytes, 100000u - 44u);
}

// SDL's disk audio driver writes what a device would play, paced in real time: the live sound is the
// offline render, sample for sample after the ring's silent start.
TEST_F(XmplayE2e, LiveSoundEqualsTheWavRender) {
    const fs::path live = folder / "live.raw";
    const fs::path wav = folder / "render.wav";
    const std::string song = std::string("'") + TRACK_PATH + "'";
    const Result played =
        run("--seconds 3 " + song, "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + live.string() + "'");
    ASSERT_EQ(played.code, 0) << played.err;
    const Result rendered = run("--seconds 3 --wav '" + wav.string() + "' " + song);
    ASSERT_EQ(rendered.code, 0) << rendered.err;
    const SoundMatch match = compareAfterSilence(readSoundSamples(live), readSoundSamples(wav));
    // 3 s of 32000 stereo frames, all of the render.
    EXPECT_EQ(match.compared, 3u * 32000u * 2u - match.offlineLead);
    EXPECT_EQ(match.mismatches, 0u) << "first at sample " << match.firstMismatch << " after "
                                    << match.liveLead << " silent live samples";
}

TEST_F(XmplayE2e, LosingTheAudioDeviceEndsWithOneLine) {
    const fs::path song = folder / "long.xm";
    writeModule(song, 64, 31);
    // SDL's disk driver stands in for the device; past the file-size limit (half a second of sound) its
    // writes fail and SDL reports the device lost, as it does an unplugged one.
    const Result result = run("'" + song.string() + "'",
                              "trap '' XFSZ; ulimit -f 64; SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" +
                                  (folder / "sound.raw").string() + "'");
    EXPECT_EQ(result.code, 1) << result.err;
    EXPECT_EQ(result.err, "xmplay: the audio device went away while playing long.xm\n");
}

TEST_F(XmplayE2e, CtrlCEndsPlaybackWithoutATerminal) {
    const fs::path song = folder / "long.xm";
    writeModule(song, 64, 31);
    const pid_t child = fork();
    if (child == 0) {
        // As the foreground program of a script: default signal handling, no terminal.
        std::signal(SIGINT, SIG_DFL);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        execl(XMPLAY_PATH, XMPLAY_PATH, song.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kill(child, SIGINT);
    int status = 0;
    if (!endsWithin5Seconds(child, status)) FAIL() << "xmplay still played 5 s after Ctrl-C";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << "status " << status;
}

TEST_F(XmplayE2e, WavRenderShowsProgressOnATerminal) {
    const fs::path song = folder / "song.xm";
    writeModule(song, 64, 6);
    const fs::path wav = folder / "out.wav";
    PtySession session(XMPLAY_PATH, {"--wav", wav.string(), song.string()}, {});
    ASSERT_TRUE(session.finish()) << session.screen();
    ASSERT_TRUE(WIFEXITED(session.status())) << "status " << session.status() << ": " << session.screen();
    EXPECT_EQ(WEXITSTATUS(session.status()), 0) << session.screen();
    EXPECT_NE(session.screen().find("rendering song.xm"), std::string::npos) << session.screen();
    EXPECT_NE(session.screen().find("0:07 / 0:07"), std::string::npos) << session.screen();
    EXPECT_NE(session.screen().find("100%"), std::string::npos) << session.screen();
}

} // namespace
