/* xm_render FILE OUT.wav SECONDS: renders an XM module to a WAV file through tarnwick-xm's pull
 * render, stopping at the song's end or after SECONDS, whichever comes first.
 *
 * Build against the installed library:
 *   cc -std=c11 -o xm_render xm_render.c $(pkg-config --cflags --libs --static tarnwick-xm)
 */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <tarnwick/xm.h>

enum { rate = 32000, framesPerCall = 4096 };

/* A little-endian field of the WAV header. */
static void put(unsigned char* out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out[i] = (unsigned char)(value >> (8 * i));
    }
}

static int writeHeader(FILE* file, uint32_t dataBytes) {
    unsigned char header[44] = "RIFF....WAVEfmt ";
    put(header + 4, dataBytes + 36, 4);
    put(header + 16, 16, 4); /* format chunk size */
    put(header + 20, 1, 2);  /* integer PCM */
    put(header + 22, 2, 2);  /* stereo */
    put(header + 24, rate, 4);
    put(header + 28, rate * 4, 4); /* bytes per second */
    put(header + 32, 4, 2);        /* bytes per frame */
    put(header + 34, 16, 2);       /* bits per sample */
    header[36] = 'd';
    header[37] = 'a';
    header[38] = 't';
    header[39] = 'a';
    put(header + 40, dataBytes, 4);
    return fwrite(header, 1, sizeof header, file) == sizeof header;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: xm_render FILE OUT.wav SECONDS\n");
        return 2;
    }
    const double seconds = strtod(argv[3], NULL);
    if (!(seconds > 0.0 && seconds <= 3 * 3600.0)) {
        fprintf(stderr, "xm_render: SECONDS must lie above 0 and within 3 hours\n");
        return 2;
    }
    char error[256];
    TxmModule* module = NULL;
    if (txmLoadFile(argv[1], &module, error, sizeof error) != TxmOk) {
        fprintf(stderr, "xm_render: %s\n", error);
        return 1;
    }
    for (int32_t i = 0; i < txmWarningCount(module); ++i) {
        fprintf(stderr, "xm_render: warning: %s\n", txmWarningText(module, i, NULL));
    }
    /* One playback of the module, once through the song. */
    TxmPlayer* song = NULL;
    FILE* out = fopen(argv[2], "wb");
    if (!out || !writeHeader(out, 0) || txmCreatePlayer(module, rate, 1, &song) != TxmOk) {
        fprintf(stderr, "xm_render: cannot write %s or start the song\n", argv[2]);
        if (out) {
            fclose(out);
        }
        txmFreeModule(module);
        return 1;
    }
    const int64_t limit = llround(seconds * rate);
    int64_t done = 0;
    static int16_t frames[framesPerCall * 2];
    int ok = 1;
    while (ok && done < limit) {
        const int32_t want = limit - done < framesPerCall ? (int32_t)(limit - done) : framesPerCall;
        const int32_t got = txmRender(song, frames, want);
        /* The file holds little-endian samples; turn native ones into bytes one by one. */
        unsigned char bytes[framesPerCall * 4];
        for (int32_t k = 0; k < got * 2; ++k) {
            put(bytes + 2 * k, (uint16_t)frames[k], 2);
        }
        ok = got >= 0 && fwrite(bytes, 4, (size_t)got, out) == (size_t)got;
        done += got > 0 ? got : 0;
        if (got < want) {
            break; /* the song's end */
        }
    }
    ok = ok && fseek(out, 0, SEEK_SET) == 0 && writeHeader(out, (uint32_t)(done * 4));
    ok = fclose(out) == 0 && ok;
    txmFreePlayer(song);
    txmFreeModule(module);
    if (!ok) {
        fprintf(stderr, "xm_render: cannot write %s\n", argv[2]);
        return 1;
    }
    printf("xm_render: wrote %s: %lld frames at %d Hz\n", argv[2], (long long)done, rate);
    return 0;
}
