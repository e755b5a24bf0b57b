// A progress line on stderr: redrawn in place on a terminal; elsewhere (a log, a pipe) printed as a whole
// line only when the work reaches a new tenth, so a log gets at most eleven of them. Allocates nothing, so
// loops that must not allocate can show it.
#pragma once

namespace platform {

// Whether stderr is a terminal (a console on Windows), where a progress line can be redrawn in place.
bool stderrIsTerminal();

class ProgressLine {
  public:
    // inPlace: stderr is a terminal.
    explicit ProgressLine(bool inPlace) : inPlace(inPlace) {}

    // Whether to show the line at `fraction` (0 to 1) of the work: always on a terminal, elsewhere once per
    // tenth reached. When it says yes, write start(), the text, then end().
    bool due(double fraction);
    const char* start() const { return inPlace ? "\r" : ""; }
    const char* end() const { return inPlace ? "\x1b[K" : "\n"; }

    // What to write when the work ends: the newline that closes a line drawn in place, once.
    const char* finish();

  private:
    bool inPlace;
    int shownTenth = -1;
    bool drawn = false;
};

} // namespace platform
