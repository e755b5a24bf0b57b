// Frame composition: clear, draw the layers, present.
#include "app/frame.h"

#include "app/content.h"
#include "app/intro_settings.h"

int composeFrame() {
    display.fill(0);
    backgroundSurface.blit(display, 0, 0, backgroundWidth, backgroundHeight, 0, 0);
    display.present();
    return 1;
}
