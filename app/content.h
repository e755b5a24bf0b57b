// The intro's long-lived content objects, and their start-up once the display exists and shut-down before it
// goes.
#pragma once

#include <cstdint>

#include "display/display_surface.h"
#include "display/offscreen_surface.h"
#include "display/screen.h"
#include "effects/scroller.h"
#include "effects/starfield.h"
#include "platform/wave_out.h"
#include "vector/definition_file.h"
#include "vector/object_set.h"

struct Song;

// Constructed empty before the program starts, in this order, and destroyed in reverse.
extern DefinitionFile definitionFile;
extern DisplaySurface display;
extern OffscreenSurface objectSurface;
extern OffscreenSurface backgroundSurface;
extern OffscreenSurface strip1Surface;
extern OffscreenSurface strip2Surface;
extern OffscreenSurface strip3Surface;
extern OffscreenSurface strip4Surface;
extern Starfield starfield;
extern ObjectSet objectSet;
extern Scroller scroller;

// The playing song; null until it is loaded, and when it could not be.
extern Song* currentSong;

// Sizes the frame composition shares with start-up.
constexpr std::int32_t stripHeight = 20;
constexpr std::int32_t starBandWidth = screenWidth;
constexpr std::int32_t starBandHeight = 90;
// Sound output, frames per second.
constexpr std::int32_t audioOutputRate = 32000;

// Creates and loads everything beyond the display, the music on the given wave-out backend; 1, or 0
// when a step that must succeed failed (noted with noteStartupFailure). Other failures leave their part
// out: a song that does not load leaves the intro silent.
int initContent(platform::WaveOutBackend audioBackend);
// Surfaces the display lost to another program (Alt-Tab away from full screen) come back empty once restored:
// the background, the strips and the font are drawn again from their bitmaps. Nothing when none was lost.
void redrawLostPictures();

// Says once on stderr when the audio device went away (unplugged): the intro goes on without sound.
void noticeLostAudio();
// Frees the song and closes the audio output; copes with anything never started.
void shutdownContent();
