// xmplay: plays any XM file on the intro's music engine, or renders it to a WAV file or raw PCM.
#include <iostream>
#include <string>
#include <vector>

#include "tools/xmplay/terminal.h"
#include "tools/xmplay/xmplay.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Rendered sound may go to standard output: no line-ending translation may touch it.
    useBinaryStandardOutput();
    return runXmplay(args, std::cout, std::cerr);
}
