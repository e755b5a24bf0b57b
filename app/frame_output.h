// Where a recording's frames go. The build picks one: PNG files in the recording's folder
// (frame_output_png.cpp) or, in the browser, the page's memory (frame_output_page.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "app/png_writer.h"

// Puts out frame `number` (from 1): width x height 5-6-5 pixels, rows pitch bytes apart. False with the
// reason in error.
bool outputFrame(const std::string& directory, std::uint32_t number, const std::uint8_t* pixels,
                 std::int32_t width, std::int32_t height, std::int32_t pitch, PngScratch& scratch,
                 std::string& error);
