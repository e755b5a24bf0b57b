// The intro's compiled-in settings (IntroSettings) and the phases of its sequence (IntroState).
#pragma once

#include <array>
#include <cstdint>

#include "display/screen.h"

enum IntroState : std::int32_t {
    ScrollerPhase = 2,
    Strip1Phase = 6,
    Strip2Phase = 7,
    Strip3Phase = 8,
    Strip4Phase = 9,
};

// IntroSettings: plain globals fixed at build time; only introState changes while the intro runs.
inline constexpr std::int32_t screenBitsPerPixel = 16;
inline std::int32_t introState = ScrollerPhase;
inline constexpr std::int32_t objectSurfaceWidth = 200;
inline constexpr std::int32_t objectSurfaceHeight = 220;
inline constexpr std::int32_t backgroundWidth = screenWidth;
inline constexpr std::int32_t backgroundHeight = screenHeight;
inline constexpr std::int32_t objectZOffset = -200;
inline constexpr std::array<std::int32_t, 9> rotationSpeeds{1, 2, 3, 1, 3, 2, 3, 2, 1};

// Names the intro finds its window and data by.
inline constexpr const char* windowTitle = "Lumivex DirectDraw Wrapper";
inline constexpr const char* windowClassName = "WINCLASS1";
inline constexpr const char* songFileName = "track.xm";
inline constexpr const char* objectResourceName = "OBJ_DAT";
inline constexpr const char* objectResourceType = "DAT";

// Resource numbers of the window icon and the background picture.
inline constexpr int iconResourceId = 107;
inline constexpr int backgroundBitmapId = 101;
