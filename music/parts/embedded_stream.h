// Stream callbacks over the module embedded in the program ("TRACK" of type "XM"); kept out of the
// engine library so that it holds no program resources.
#pragma once

// Opens the embedded module whatever the name; a missing resource gives an empty stream. Read,
// seek, tell and close are the read-only byte routines of music/resource_stream.h.
void* resourceOpen(const char* name);

// Installs the embedded module's routines as the stream callbacks.
void useResourceStreams();
