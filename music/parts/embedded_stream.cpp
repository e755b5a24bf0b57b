// The embedded module's stream: the program's resource table read through the read-only byte routines.
#include "music/parts/embedded_stream.h"

#include "music/module/byte_stream.h"
#include "music/parts/stream_callbacks.h"
#include "platform/resources.h"

void* resourceOpen(const char*) {
    const platform::ResourceBytes bytes = platform::findResource("TRACK", "XM");
    return openReadOnlyBytes(bytes.data, bytes.size);
}

void useResourceStreams() {
    setStreamCallbacks(resourceOpen, resourceClose, resourceRead, resourceSeek, resourceTell);
}
