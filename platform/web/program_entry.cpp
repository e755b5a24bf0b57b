// The process entry in the browser is plain main, which the page calls with the intro's arguments.
#include "platform/program_entry.h"

int main(int argc, char** argv) {
    return programMain(argc, argv);
}
