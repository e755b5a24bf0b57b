// Entry of the intro: reads the options, runs the intro, reports a failed start-up in one line.
#include <cstdio>
#include <cstring>

#include "app/intro_shell.h"

namespace {

const char* const usage = "usage: intro [--windowed] [--help]\n"
                          "  --windowed  run in a 640 x 480 window instead of the full screen\n"
                          "  --help      show this text\n"
                          "Escape ends the intro.\n";

} // namespace

int main(int argc, char** argv) {
    IntroOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--windowed") == 0) {
            options.windowed = true;
        } else if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(usage, stdout);
            return 0;
        } else {
            std::fprintf(stderr, "intro: unknown option '%s'\n%s", argv[i], usage);
            return 2;
        }
    }
    int exitCode = runIntro(options);
    if (!startupFailure().empty()) std::fprintf(stderr, "intro: %s\n", startupFailure().c_str());
    return exitCode;
}
