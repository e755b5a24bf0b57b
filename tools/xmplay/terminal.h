// The terminal while xmplay plays: keys read one at a time without echo, restored on every exit.
#pragma once

// Puts standard input into raw mode (no line buffering, no echo, reads that never wait) when it
// is a terminal, and restores it on destruction, on exit() and on the signals that end the
// program. Signals from the keyboard (Ctrl-C) still work.
class RawTerminal {
  public:
    RawTerminal();
    ~RawTerminal();
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;

    // True when q, Q or a lone Escape was pressed since the last call.
    bool quitPressed();

  private:
    bool raw = false;
};

// Restores the terminal if RawTerminal changed it; safe in a signal handler.
void restoreTerminal();

// Whether the stream's file descriptor is a terminal, and its width in columns (80 otherwise).
bool isTerminal(int fd);
int terminalColumns(int fd);
