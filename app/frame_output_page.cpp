// In the browser a recording's frames go to the page, which keeps them for a test to read.
#include "app/frame_output.h"
#include "platform/web/page.h"

bool outputFrame(const std::string&, std::uint32_t, const std::uint8_t* pixels, std::int32_t width,
                 std::int32_t height, std::int32_t pitch, PngScratch&, std::string&) {
    platform::pageKeepFrame(pixels, width, height, pitch);
    return true;
}
