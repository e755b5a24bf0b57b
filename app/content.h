// The intro's long-lived content objects, and their start-up once the display exists and shut-down before it goes.
#pragma once

#include "display/display_surface.h"

// Constructed empty before the program starts, in this order, and destroyed in reverse.
extern DisplaySurface display;
extern OffscreenSurface backgroundSurface;

// Creates and loads everything beyond the display; 1, or 0 when a step that must succeed failed
// (noted with noteStartupFailure).
int initContent();
// Stops and frees what initContent started; copes with anything never started.
void shutdownContent();
