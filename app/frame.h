// Drawing one frame of the intro into the display's back buffer and presenting it.
#pragma once

// Composes and presents one frame; returns 1.
int composeFrame();
