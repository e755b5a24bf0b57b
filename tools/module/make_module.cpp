// make_module: writes the intro's XM module, composed in track.cpp, to the file named on the command line.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/module/track.h"
#include "tools/module/xm_writer.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_module OUT.xm (the committed module is resources/track.xm)\n");
        return 2;
    }
    ModuleDescription module;
    std::string error;
    std::vector<std::uint8_t> bytes;
    // If composing or writing fails, the message is left in error and the output file is never
    // opened, so any existing file is untouched.
    if (!composeTrack(module, error) || !writeXm(module, bytes, error)) {
        std::fprintf(stderr, "make_module: %s\n", error.c_str());
        return 1;
    }
    // trunc replaces an existing file. Failures to open or write show only in the stream state,
    // which is checked after close.
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_module: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
