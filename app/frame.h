// Drawing one frame of the intro into the display's back buffer, the phases of its sequence, and presenting.
#pragma once

#include <cstdint>

#include "vector/animation.h"

// Left edge of the strip being shown, and the pixels per frame it moves left by.
extern float stripX;
extern float stripSpeed;
// The cubes' angles, advanced every frame.
extern RotationAngles rotationAngles;

// Where the layers land on the display.
constexpr std::int32_t starBandTop = 370;
constexpr std::int32_t objectSurfaceLeft = 18;
constexpr std::int32_t objectSurfaceTop = 212;
constexpr std::int32_t stripTop = 400;

// Every strip enters at the right edge at this speed.
constexpr float stripEntrySpeed = 6.0f;
// Per-frame change of the strip speed while its centre is right of the screen's centre, and after.
constexpr float stripSlowDown = 0.033f;
constexpr float stripSpeedUp = 0.05f;

// The sequence as at program start: the scroller phase, the strips and the cubes' angles at rest.
void resetSequence();

// Clears, draws the star band, the background, the cubes and the scroller or the current strip, advances
// the sequence and presents the frame; returns 1.
int composeFrame();
