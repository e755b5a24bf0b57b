// Frame composition: the layers of one frame, the strip motion and the scroller-and-strips sequence.
#include "app/frame.h"

#include <algorithm>

#include "app/content.h"
#include "app/intro_settings.h"

float stripX = 0.0f;
float stripSpeed = 0.0f;
RotationAngles rotationAngles{};

namespace {

struct StripPhase {
    std::int32_t phase;
    OffscreenSurface* surface;
    std::int32_t next;
};

const StripPhase stripPhases[] = {
    {Strip1Phase, &strip1Surface, Strip2Phase},
    {Strip2Phase, &strip2Surface, Strip3Phase},
    {Strip3Phase, &strip3Surface, Strip4Phase},
    {Strip4Phase, &strip4Surface, ScrollerPhase},
};

const AnimationSettings animationSettings{rotationSpeeds, objectZOffset, objectSurfaceWidth,
                                          objectSurfaceHeight};

const StripPhase* findStripPhase(std::int32_t state) {
    for (const StripPhase& strip : stripPhases) {
        if (strip.phase == state) return &strip;
    }
    return nullptr;
}

// Every phase change puts the next strip just off the right edge at its entry speed.
void enterPhase(std::int32_t phase) {
    introState = phase;
    stripSpeed = stripEntrySpeed;
    stripX = static_cast<float>(backgroundWidth);
}

// The background, then the cubes drawn into the object surface and copied over it.
void drawCommonLayers() {
    backgroundSurface.blit(display, 0, 0, backgroundWidth, backgroundHeight, 0, 0);
    animateObjects(objectSet, rotationAngles, animationSettings);
    if (std::uint8_t* pixels = objectSurface.lock()) {
        // Never more rows or columns than the surface really has, whatever size was asked for it.
        const std::int32_t columns = std::min(objectSurfaceWidth, objectSurface.surface->width());
        const std::int32_t rows = std::min(objectSurfaceHeight, objectSurface.surface->height());
        objectSet.draw(pixels, columns, rows, objectSurface.pitch);
        objectSurface.unlock();
    }
    objectSurface.blit(display, objectSurfaceLeft, objectSurfaceTop, objectSurfaceWidth, objectSurfaceHeight,
                       0, 0);
}

// Slows the strip while its centre is right of the screen's, speeds it up after; moves it on, and ends
// the phase once it is wholly off the left edge.
void moveStrip(const StripPhase& strip) {
    const std::int32_t width = strip.surface->width;
    const float stripCentre = stripX + static_cast<float>(width / 2);
    if (static_cast<float>(screenWidth / 2) < stripCentre) {
        stripSpeed -= stripSlowDown;
    } else {
        stripSpeed += stripSpeedUp;
    }
    stripX -= stripSpeed;
    if (stripX < -static_cast<float>(width)) enterPhase(strip.next);
}

} // namespace

void resetSequence() {
    introState = ScrollerPhase;
    stripX = 0.0f;
    stripSpeed = 0.0f;
    rotationAngles = {};
}

int composeFrame() {
    redrawLostPictures();
    display.fill(0);
    objectSurface.fill(0);
    starfield.draw(display, 0, starBandTop, starBandWidth, starBandHeight, 0, 0);
    if (introState == ScrollerPhase) {
        drawCommonLayers();
        scroller.draw(display);
        if (scroller.isFinished()) {
            enterPhase(Strip1Phase);
            scroller.restart();
        }
    } else if (const StripPhase* strip = findStripPhase(introState)) {
        drawCommonLayers();
        OffscreenSurface& surface = *strip->surface;
        // The cast truncates towards zero: positions between -1 and 0 draw at 0.
        surface.blit(display, static_cast<std::int32_t>(stripX), stripTop, surface.width, stripHeight, 0, 0);
        moveStrip(*strip);
    }
    display.present();
    return 1;
}
