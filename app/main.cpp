// Entry of the intro: reads the options, runs the intro live or records it, reports a failure in one line.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/intro_shell.h"
#include "app/recorder.h"
#include "app/startup_failure.h"
#include "display/screen.h"
#include "platform/error.h"
#include "platform/program_entry.h"
#include "platform/stop_signal.h"

namespace {

// Built from the record-length bounds and shared by the usage text and the --seconds error. It is
// defined above usage in this file, so it is constructed first.
const std::string secondsRange = std::to_string(minRecordSeconds) + " to " + std::to_string(maxRecordSeconds);

const std::string usage =
    "usage: intro [--windowed] [--mute]\n"
    "       intro --record DIR [--seconds N]\n"
    "  --windowed     run in a " +
    std::to_string(screenWidth) + " x " + std::to_string(screenHeight) +
    " window instead of the full screen\n"
    "  --mute         no sound, same timing: for machines without an audio device\n"
    "  --record DIR   no window and no sound device: every frame as DIR/frame-00001.png ..., the sound as\n"
    "                 DIR/intro.wav and, when ffmpeg is installed, both as DIR/intro.mp4; the same files on\n"
    "                 every run; DIR must not hold a recording yet\n"
    "  --seconds N    length of a recording, " +
    secondsRange + " (default " + std::to_string(RecordOptions{}.seconds) +
    ")\n"
    "  --help         show this text\n"
    "Escape ends the intro.\n";

// secondsGiven is kept apart from record.seconds because that field already holds its default;
// only the flag shows that --seconds was typed.
struct CommandLine {
    bool recording = false;
    IntroOptions intro;
    RecordOptions record;
    bool secondsGiven = false;
    bool help = false;
};

// False with the reason in error for anything it does not understand.
bool parseCommandLine(int argc, char** argv, CommandLine& line, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        // Tells whether a value could follow, so an option at the end of argv never reads past it.
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(option, "--windowed") == 0) {
            line.intro.windowed = true;
        } else if (std::strcmp(option, "--mute") == 0) {
            line.intro.audioBackend = platform::WaveOutBackend::Silent;
        } else if (std::strcmp(option, "--record") == 0) {
            if (line.recording) {
                error = "give one --record";
                return false;
            }
            // An empty folder name is refused here, before anything is recorded.
            if (!hasValue || argv[i + 1][0] == '\0') {
                error = "--record needs a folder";
                return false;
            }
            line.recording = true;
            // The pre-increment consumes the folder argument, so the loop does not read it again
            // as an option.
            line.record.directory = argv[++i];
        } else if (std::strcmp(option, "--seconds") == 0) {
            // parseSeconds decides the range itself; any value it refuses gives the same message
            // with the allowed range.
            if (!hasValue || !parseSeconds(argv[i + 1], line.record.seconds)) {
                error = "--seconds needs a whole number from " + secondsRange;
                return false;
            }
            line.secondsGiven = true;
            // Skips the value that was just parsed.
            ++i;
        } else if (std::strcmp(option, "--help") == 0) {
            // --help does not stop parsing, so an unknown option after it still fails with exit
            // code 2.
            line.help = true;
        } else {
            error = std::string("unknown option '") + option + "'";
            return false;
        }
    }
    // Checked only after every argument is read, so "--seconds 10 --record out" is accepted in
    // either order.
    if (line.secondsGiven && !line.recording) {
        error = "--seconds goes with --record";
        return false;
    }
    return true;
}

// The closing line of a recording.
void report(const RecordOptions& options, const RecordResult& result) {
    std::fprintf(stderr, "intro: recorded %u frames and %d s of sound in %s%s\n",
                 static_cast<unsigned>(result.frames), static_cast<int>(options.seconds),
                 options.directory.c_str(),
                 result.video ? ", with intro.mp4" : " (no ffmpeg on the PATH, so no intro.mp4)");
}

} // namespace

int programMain(int argc, char** argv) {
    CommandLine line;
    std::string error;
    if (!parseCommandLine(argc, argv, line, error)) {
        // A bad command line prints its reason and the usage on stderr and exits with 2, before
        // any window, signal handling or recording.
        std::fprintf(stderr, "intro: %s\n%s", error.c_str(), usage.c_str());
        return 2;
    }
    if (line.help) {
        // The help text goes to stdout and exits with 0, without catching signals or starting
        // anything.
        std::fputs(usage.c_str(), stdout);
        return 0;
    }
    // Ctrl-C, kill and a closed terminal end a run the way Escape does; a recording keeps what it made.
    platform::catchStopSignals();
    int exitCode = 0;
    if (!line.recording) {
        exitCode = runIntro(line.intro);
    } else {
        RecordResult result;
        exitCode = recordIntro(line.record, result, error);
        // The summary line is printed only for a recording that ended with code 0.
        if (exitCode == 0) report(line.record, result);
    }
    // A start-up failure takes precedence; a recorder's error is printed only when no start-up
    // failure was noted, so at most one line is reported.
    if (!startupFailure().empty()) {
        platform::reportFailure("intro: " + startupFailure());
    } else if (!error.empty()) {
        std::fprintf(stderr, "intro: %s\n", error.c_str());
    }
    return exitCode;
}
