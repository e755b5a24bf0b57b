// The xmplay program itself: exit codes, output files, playback to the end on SDL's dummy audio
// driver, and the terminal put back after q, Escape or Ctrl-C.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/xm_builder.h"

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

class XmplayE2e : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::path(::testing::TempDir()) / ("xmplay_e2e_" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Runs xmplay with the arguments (already quoted for the shell), stdin from /dev/null, on SDL's audio
    // driver of that name.
    Result run(const std::string& arguments, const std::string& audioDriver = "dummy") {
        const fs::path out = folder / "stdout.txt";
        const fs::path err = folder / "stderr.txt";
        const std::string command = "SDL_AUDIODRIVER=" + audioDriver + " " + std::string(XMPLAY_PATH) + " " +
                                    arguments +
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
    for (const std::string& target : {(folder / "missing.xm").string(), folder.string(), junk.string()}) {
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
    const Result result = run("'" + song.string() + "'", "no-such-audio-driver");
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

// Runs xmplay on a terminal, sends `keys` (if any) once the status line shows, and returns how it
// ended and the terminal's line settings afterwards.
struct TerminalRun {
    int status = -1;
    tcflag_t localFlags = 0;
    std::string screen;
};

TerminalRun runOnTerminal(std::vector<std::string> args, const std::string& keys) {
    TerminalRun run;
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0) {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::vector<char*> argv{const_cast<char*>(XMPLAY_PATH)};
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(XMPLAY_PATH, argv.data());
        _exit(127);
    }
    if (child < 0) return run;
    bool sent = false;
    // Read the screen until the program ends; 20 s at most.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd readable{master, POLLIN, 0};
        char buffer[512];
        const ssize_t count = poll(&readable, 1, 10) > 0 ? read(master, buffer, sizeof buffer) : 0;
        if (count > 0) {
            run.screen.append(buffer, static_cast<std::size_t>(count));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10)); // the program is closing its terminal
        }
        if (!sent && !keys.empty() && run.screen.find("row") != std::string::npos) {
            termios settings{};
            tcgetattr(master, &settings);
            if ((settings.c_lflag & ICANON) == 0) {
                sent = write(master, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
            }
        }
        if (waitpid(child, &run.status, WNOHANG) == child) {
            // What the program wrote just before it ended may still sit in the terminal.
            for (ssize_t rest = 1; rest > 0;) {
                pollfd pending{master, POLLIN, 0};
                rest = poll(&pending, 1, 0) > 0 ? read(master, buffer, sizeof buffer) : 0;
                if (rest > 0) run.screen.append(buffer, static_cast<std::size_t>(rest));
            }
            termios settings{};
            tcgetattr(master, &settings);
            run.localFlags = settings.c_lflag;
            close(master);
            return run;
        }
    }
    kill(child, SIGKILL);
    waitpid(child, &run.status, 0);
    close(master);
    run.status = -1;
    return run;
}

TEST_F(XmplayE2e, KeysEndPlaybackAndTheTerminalIsRestored) {
    const fs::path song = folder / "long.xm";
    writeModule(song, 64, 31);
    for (const std::string keys : {"q", "\x1b"}) {
        const TerminalRun run = runOnTerminal({song.string()}, keys);
        ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status << ": " << run.screen;
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.screen;
        EXPECT_NE(run.screen.find("order 0/1"), std::string::npos) << run.screen;
        EXPECT_EQ(run.localFlags & (ICANON | ECHO), tcflag_t{ICANON | ECHO});
    }
    const TerminalRun interrupted = runOnTerminal({song.string()}, "\x03");
    ASSERT_TRUE(WIFSIGNALED(interrupted.status))
        << "status " << interrupted.status << ": " << interrupted.screen;
    EXPECT_EQ(WTERMSIG(interrupted.status), SIGINT);
    EXPECT_EQ(interrupted.localFlags & (ICANON | ECHO), tcflag_t{ICANON | ECHO});
}

TEST_F(XmplayE2e, WavRenderShowsProgressOnATerminal) {
    const fs::path song = folder / "song.xm";
    writeModule(song, 64, 6);
    const fs::path wav = folder / "out.wav";
    const TerminalRun run = runOnTerminal({"--wav", wav.string(), song.string()}, "");
    ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status << ": " << run.screen;
    EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.screen;
    EXPECT_NE(run.screen.find("rendering song.xm"), std::string::npos) << run.screen;
    EXPECT_NE(run.screen.find("0:07 / 0:07"), std::string::npos) << run.screen;
    EXPECT_NE(run.screen.find("100%"), std::string::npos) << run.screen;
}

} // namespace
