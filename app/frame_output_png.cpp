// A recording's frames as DIR/frame-00001.png and on.
#include <cstdio>

#include "app/frame_output.h"

bool outputFrame(const std::string& directory, std::uint32_t number, const std::uint8_t* pixels,
                 std::int32_t width, std::int32_t height, std::int32_t pitch, PngScratch& scratch,
                 std::string& error) {
    char name[32];
    // The %05u field pads to five digits, so frame 7 becomes frame-00007.png and names sort in
    // frame order up to frame 99999.
    std::snprintf(name, sizeof name, "frame-%05u.png", static_cast<unsigned>(number));
    return writePng565(directory + "/" + name, pixels, width, height, pitch, scratch, error);
}
