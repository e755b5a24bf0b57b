// Entry of the intro: reads the options, runs the intro live or records it, reports a failure in one line.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/intro_shell.h"
#include "app/recorder.h"
#include "platform/error.h"

namespace {

const char* const usage =
    "usage: intro [--windowed] [--mute]\n"
    "       intro --record DIR [--seconds N]\n"
    "       intro --soak [--seconds N]\n"
    "  --windowed     run in a 640 x 480 window instead of the full screen\n"
    "  --mute         no sound, same timing: for machines without an audio device\n"
    "  --record DIR   no window and no sound device: every frame as DIR/frame-00001.png ..., the sound as\n"
    "                 DIR/intro.wav and, when ffmpeg is installed, both as DIR/intro.mp4; the same files on\n"
    "                 every run; DIR must not hold a recording yet\n"
    "  --soak         the recording's run with nothing written, to watch time and memory over a long run\n"
    "  --seconds N    length of a recording or soak, 1 to 3600 (default 30)\n"
    "  --help         show this text\n"
    "Escape ends the intro.\n";

enum class Mode { Live, Record, Soak };

struct CommandLine {
    Mode mode = Mode::Live;
    IntroOptions intro;
    RecordOptions record;
    bool secondsGiven = false;
    bool help = false;
};

bool parseSeconds(const char* text, std::int32_t& seconds) {
    const char* end = text + std::strlen(text);
    std::int32_t value = 0;
    const auto [next, code] = std::from_chars(text, end, value);
    if (code != std::errc{} || next != end || value < minRecordSeconds || value > maxRecordSeconds)
        return false;
    seconds = value;
    return true;
}

// False with the reason in error for anything it does not understand.
bool parseCommandLine(int argc, char** argv, CommandLine& line, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(option, "--windowed") == 0) {
            line.intro.windowed = true;
        } else if (std::strcmp(option, "--mute") == 0) {
            line.intro.audioBackend = platform::WaveOutBackend::Silent;
        } else if (std::strcmp(option, "--record") == 0 || std::strcmp(option, "--soak") == 0) {
            if (line.mode != Mode::Live) {
                error = "give one --record or --soak";
                return false;
            }
            if (option[2] == 'r') {
                if (!hasValue || argv[i + 1][0] == '\0') {
                    error = "--record needs a folder";
                    return false;
                }
                line.mode = Mode::Record;
                line.record.directory = argv[++i];
            } else {
                line.mode = Mode::Soak;
                line.record.writeFiles = false;
            }
        } else if (std::strcmp(option, "--seconds") == 0) {
            if (!hasValue || !parseSeconds(argv[i + 1], line.record.seconds)) {
                error = "--seconds needs a whole number from 1 to 3600";
                return false;
            }
            line.secondsGiven = true;
            ++i;
        } else if (std::strcmp(option, "--help") == 0) {
            line.help = true;
        } else {
            error = std::string("unknown option '") + option + "'";
            return false;
        }
    }
    if (line.secondsGiven && line.mode == Mode::Live) {
        error = "--seconds goes with --record or --soak";
        return false;
    }
    return true;
}

// The closing line of a recording or soak.
void report(const RecordOptions& options, const RecordResult& result) {
    if (!options.writeFiles) {
        std::fprintf(stderr, "intro: soak of %d s done, %u frames\n", static_cast<int>(options.seconds),
                     static_cast<unsigned>(result.frames));
    } else {
        std::fprintf(stderr, "intro: recorded %u frames and %d s of sound in %s%s\n",
                     static_cast<unsigned>(result.frames), static_cast<int>(options.seconds),
                     options.directory.c_str(),
                     result.video ? ", with intro.mp4" : " (no ffmpeg on the PATH, so no intro.mp4)");
    }
}

} // namespace

int main(int argc, char** argv) {
    CommandLine line;
    std::string error;
    if (!parseCommandLine(argc, argv, line, error)) {
        std::fprintf(stderr, "intro: %s\n%s", error.c_str(), usage);
        return 2;
    }
    if (line.help) {
        std::fputs(usage, stdout);
        return 0;
    }
    int exitCode = 0;
    if (line.mode == Mode::Live) {
        exitCode = runIntro(line.intro);
    } else {
        RecordResult result;
        exitCode = recordIntro(line.record, result, error);
        if (exitCode == 0) report(line.record, result);
    }
    if (!startupFailure().empty()) {
        platform::reportFailure("intro: " + startupFailure());
    } else if (!error.empty()) {
        std::fprintf(stderr, "intro: %s\n", error.c_str());
    }
    return exitCode;
}
