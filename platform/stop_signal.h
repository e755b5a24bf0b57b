// Requests to stop from outside (Ctrl-C, kill, the terminal closing) held as a note the program polls, so it
// ends through its own shut-down instead of being cut off.
#pragma once

namespace platform {

// From now on SIGINT, SIGTERM and SIGHUP only leave a note. A signal the process was started ignoring (a
// background job's Ctrl-C, nohup's hang-up) stays ignored.
void catchStopSignals();

// The first stop signal that arrived since catchStopSignals, or 0.
int stopSignal();

// For the SDL backends, before they start a part of SDL: SDL would otherwise take SIGINT and SIGTERM
// for events that a program without an event loop never reads.
void keepSdlOffSignals();

} // namespace platform
