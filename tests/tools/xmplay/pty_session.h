// Runs xmplay on a pseudo-terminal of a chosen size, as a person at a terminal would: reads what
// it draws, types keys, resizes the window, and reports how it ended and the terminal it left.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <vector>

class PtySession {
  public:
    // Starts the program with the arguments and environment assignments ("NAME=value").
    PtySession(const std::string& program, std::vector<std::string> args,
               std::vector<std::string> environment, int columns = 100, int rows = 30);
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // Reads until `text` appears in what was drawn after `from` (an offset into screen()), or the
    // program ends, or 10 s pass; the offset just past the text, or npos.
    std::size_t waitFor(const std::string& text, std::size_t from = 0);
    // Types the bytes once the program reads keys one by one (its terminal is out of line mode).
    bool type(const std::string& keys);
    // Changes the window size as a terminal emulator does (the program gets SIGWINCH).
    void resize(int columns, int rows);
    // Waits up to 10 s for the program to end; false when it had to be killed.
    bool finish();

    const std::string& screen() const { return output; }
    int status() const { return exitStatus; }
    // The terminal's local flags after the program ended.
    tcflag_t localFlags() const { return flags; }

  private:
    bool readSome(int milliseconds);

    int master = -1;
    pid_t child = -1;
    std::string output;
    int exitStatus = -1;
    tcflag_t flags = 0;
    bool ended = false;
};
