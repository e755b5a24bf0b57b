// The process entry point is the platform's: it prepares the process and hands the program its arguments.
#pragma once

// Defined by the program that links platform_entry. The arguments are in the system's narrow encoding:
// UTF-8 on Linux, and on Windows the active code page, which the programs' manifest asks to be UTF-8.
int programMain(int argc, char** argv);
