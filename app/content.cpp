// Content start-up and shut-down, and the global content objects in their construction order.
#include "app/content.h"

#include "app/intro_settings.h"
#include "app/intro_shell.h"

DisplaySurface display;
OffscreenSurface backgroundSurface;

int initContent() {
    if (backgroundSurface.create(display.directDraw, backgroundWidth, backgroundHeight, CapsSystemMemory) == 0) {
        noteStartupFailure("cannot create the background surface: out of memory?");
        return 0;
    }
    if (backgroundSurface.loadBitmap({backgroundBitmapId, ""}, 0, 0) == 0) {
        noteStartupFailure("cannot load the background bitmap (resource 101); rebuild with resources/art in place");
        return 0;
    }
    return 1;
}

void shutdownContent() {}
