// A progress line on stderr: redrawn in place on a terminal; elsewhere (a log, a pipe) printed as a whole
// line only when the work reaches a new tenth, so a log gets at most eleven of them.
#pragma once

#include <string>

namespace platform {

class ProgressLine {
  public:
    // inPlace: stderr is a terminal.
    explicit ProgressLine(bool inPlace) : inPlace(inPlace) {}

    // What to write to show `text` at `fraction` (0 to 1) of the work: the redrawn line on a terminal,
    // elsewhere the line with its newline once per tenth and nothing in between.
    std::string update(double fraction, const std::string& text);

    // What to write when the work ends: the newline that closes a line drawn in place.
    std::string finish();

  private:
    bool inPlace;
    int shownTenth = -1;
    bool drawn = false;
};

} // namespace platform
