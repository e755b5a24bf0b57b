// xmplay: plays any XM file on the intro's music engine, or renders it to a WAV file.
#include <iostream>
#include <string>
#include <vector>

#include "tools/xmplay/xmplay.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return runXmplay(args, std::cout, std::cerr);
}
