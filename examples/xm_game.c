/* xm_game MUSIC.xm JINGLE.xm [--silent]: the pattern a game uses. The music plays on the library's
 * audio device for the whole run; the jingle, a second module, is laid over it twice at its own gain
 * (attach, play, detach), the music turned down while it plays; then a note of the music's first
 * instrument sounds over it as a sound effect. --silent opens a device with the
 * same timing that nothing is heard from, for machines without sound.
 *
 * Build against the installed libraries:
 *   cc -std=c11 -o xm_game xm_game.c $(pkg-config --cflags --libs tarnwick-xm-device)
 */
#define _POSIX_C_SOURCE 199309L /* nanosleep */
#include <stdio.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
static void sleepMilliseconds(int ms) {
    Sleep((DWORD)ms);
}
#else
#include <time.h>
static void sleepMilliseconds(int ms) {
    const struct timespec wait = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&wait, NULL);
}
#endif

#include <tarnwick/xm.h>
#include <tarnwick/xm_device.h>

enum { rate = 48000 };

/* Waits until the player has been heard for `seconds` more, or has ended. */
static void playFor(TxmPlayer* player, double seconds) {
    TxmPosition position;
    if (txmGetPosition(player, &position) != TxmOk) {
        return;
    }
    const double until = position.seconds + seconds;
    while (txmGetPosition(player, &position) == TxmOk && !position.ended && position.seconds < until) {
        sleepMilliseconds(10); /* a game would draw its next frame here */
    }
}

static TxmModule* load(const char* path) {
    char error[256];
    TxmModule* module = NULL;
    if (txmLoadFile(path, &module, error, sizeof error) != TxmOk) {
        fprintf(stderr, "xm_game: %s: %s\n", path, error);
    }
    return module;
}

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4 || (argc == 4 && strcmp(argv[3], "--silent") != 0)) {
        fprintf(stderr, "usage: xm_game MUSIC.xm JINGLE.xm [--silent]\n");
        return 2;
    }
    TxmModule* music = load(argv[1]);
    TxmModule* jingle = load(argv[2]);
    TxmDeviceOptions options = {0, argc == 4};
    TxmDevice* device = NULL;
    TxmPlayer* musicPlayer = NULL;
    TxmPlayer* jinglePlayer = NULL;
    int status = 1;
    if (!music || !jingle) {
        goto done;
    }
    if (txmOpenDevice(rate, &options, &device) != TxmOk) {
        fprintf(stderr, "xm_game: no audio device: %s (try --silent)\n", txmDeviceErrorText());
        goto done;
    }
    /* The music loops for ever; the jingle plays once each time it is attached. */
    if (txmCreatePlayer(music, rate, 0, &musicPlayer) != TxmOk ||
        txmCreatePlayer(jingle, rate, 1, &jinglePlayer) != TxmOk) {
        fprintf(stderr, "xm_game: cannot create the players\n");
        goto done;
    }
    txmAttachPlayer(device, musicPlayer);
    printf("music: playing\n");
    playFor(musicPlayer, 2.0);
    for (int shot = 1; shot <= 2; ++shot) {
        txmSetGain(musicPlayer, -9.0); /* duck the music under the jingle */
        txmRestart(jinglePlayer);
        txmAttachPlayer(device, jinglePlayer);
        printf("jingle %d: playing over the music\n", shot);
        playFor(jinglePlayer, 1.5);
        txmDetachPlayer(device, jinglePlayer);
        txmSetGain(musicPlayer, 0.0);
        playFor(musicPlayer, 1.0);
    }
    /* A sound effect from the music's own module: its first instrument over the music, released after
     * half a second (its fade-out then plays on). */
    const int32_t note = txmPlayNote(musicPlayer, 1, 61, 48, 64);
    if (note > 0) {
        printf("note: instrument 1 over the music\n");
        playFor(musicPlayer, 0.5);
        txmStopNote(musicPlayer, note);
        playFor(musicPlayer, 0.5);
    }
    TxmPosition position;
    txmGetPosition(musicPlayer, &position);
    printf("music: order %d, row %d at %.1f s\n", (int)position.order, (int)position.row, position.seconds);
    status = 0;
done:
    /* Players before their device and their modules. */
    txmCloseDevice(device);
    txmFreePlayer(jinglePlayer);
    txmFreePlayer(musicPlayer);
    txmFreeModule(jingle);
    txmFreeModule(music);
    return status;
}
