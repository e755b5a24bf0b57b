// Content start-up and shut-down, and the global content objects in their construction order.
#include "app/content.h"

#include <array>
#include <cstdio>
#include <string>

#include "app/intro_settings.h"
#include "app/music_start.h"
#include "app/startup_failure.h"
#include "music/parts/audio_output.h"
#include "platform/error.h"
#include "platform/resources.h"
#include "vector/transforms.h"

// All in this one file, so they are constructed in this order and destroyed in reverse.
DefinitionFile definitionFile;
DisplaySurface display;
OffscreenSurface objectSurface;
OffscreenSurface backgroundSurface;
OffscreenSurface strip1Surface;
OffscreenSurface strip2Surface;
OffscreenSurface strip3Surface;
OffscreenSurface strip4Surface;
Starfield starfield;
ObjectSet objectSet;
Scroller scroller;

namespace {

// The first object surface only proves that one can be made; it is replaced by the full-height one.
constexpr std::int32_t objectProbeHeight = 200;

struct StripContent {
    OffscreenSurface* surface;
    std::int32_t width;
    int bitmapId; // stretched to the surface: bitmap 104 is 239 wide and shows 254 wide
};

const std::array<StripContent, 4> stripContents{{
    {&strip1Surface, 134, 106},
    {&strip2Surface, 254, 103},
    {&strip3Surface, 254, 104},
    {&strip4Surface, 314, 105},
}};

constexpr std::int32_t starCount = 200;

constexpr int fontBitmapId = 102;
constexpr std::int32_t glyphSize = 18;
constexpr std::int32_t glyphsPerRow = 16;
constexpr std::int32_t glyphRows = 6;
constexpr float waveFrequency = 2.0f;
constexpr std::int32_t waveBaseline = 405;
constexpr float waveAmplitude = 30.0f;
constexpr std::int32_t scrollSpeed = 3;

// The device's count of restored surfaces when the pictures were last drawn.
std::uint32_t restoresSeen = 0;
bool lostAudioTold = false;

} // namespace

int initContent(platform::WaveOutBackend audioBackend) {
    platform::GraphicsDevice* device = display.directDraw;
    restoresSeen = device != nullptr ? device->surfacesRestored : 0;
    if (objectSurface.create(device, objectSurfaceWidth, objectProbeHeight, CapsVideoMemory) == 0) {
        noteStartupFailure("cannot create the object surface: the machine may be out of memory");
        return 0;
    }
    if (backgroundSurface.create(device, backgroundWidth, backgroundHeight, CapsSystemMemory) == 0) {
        noteStartupFailure("cannot create the background surface: the machine may be out of memory");
        return 0;
    }
    if (backgroundSurface.loadBitmap({backgroundBitmapId, ""}, 0, 0) == 0) {
        noteStartupFailure(
            "cannot load the background bitmap (resource 101); rebuild with resources/art in place");
        return 0;
    }
    for (const StripContent& strip : stripContents) {
        strip.surface->create(device, strip.width, stripHeight, CapsVideoMemory);
        strip.surface->loadBitmap({strip.bitmapId, ""}, 0, 0);
    }
    objectSurface.create(device, objectSurfaceWidth, objectSurfaceHeight, CapsSystemMemory);
    starfield.create(device, starCount, starBandWidth, starBandHeight);
    scroller.create(device, fontBitmapId, glyphSize, glyphSize, glyphsPerRow, glyphRows);
    scroller.loadText();
    scroller.setWave(waveFrequency, waveBaseline, waveAmplitude, scrollSpeed);
    const platform::ResourceBytes objects = platform::findResource(objectResourceName, objectResourceType);
    objectSet.load(definitionFile, {objects.data, objects.size});
    buildSineTables();
    // Cleared first, so the line carries the device's own reason and never an older one.
    platform::setLastError({});
    lostAudioTold = false;
    if (!startMusic(audioBackend)) {
        const std::string& reason = platform::lastError();
        noteStartupFailure("cannot open an audio device" + (reason.empty() ? "" : ": " + reason) +
                           "; try --mute to run without sound, or --record DIR");
        return 0;
    }
    return 1;
}

void redrawLostPictures() {
    if (display.directDraw == nullptr || display.directDraw->surfacesRestored == restoresSeen) return;
    restoresSeen = display.directDraw->surfacesRestored;
    backgroundSurface.loadBitmap({backgroundBitmapId, ""}, 0, 0);
    for (const StripContent& strip : stripContents)
        strip.surface->loadBitmap({strip.bitmapId, ""}, 0, 0);
    scroller.font.loadBitmap({fontBitmapId, ""}, 0, 0);
}

void noticeLostAudio() {
    if (lostAudioTold || !audioOutputLost()) return;
    lostAudioTold = true;
    std::fprintf(stderr, "intro: the audio device went away; going on without sound\n");
}

void shutdownContent() {
    stopMusic();
}
