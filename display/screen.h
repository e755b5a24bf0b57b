// The size of the screen the intro draws on, shared by the shell that opens it and the effects laid over it.
#pragma once

#include <cstdint>

inline constexpr std::int32_t screenWidth = 640;
inline constexpr std::int32_t screenHeight = 480;
