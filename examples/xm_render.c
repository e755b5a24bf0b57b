/* xm_render [--float] FILE OUT.wav SECONDS: renders a module to a WAV file through tarnwick-xm's pull
 * render, stopping at the song's end or after SECONDS, whichever comes first. The WAV holds 16-bit
 * samples, or with --float 32-bit float ones (the mix before its 16-bit conversion, never clipped).
 *
 * Build against the installed library:
 *   cc -std=c11 -o xm_render xm_render.c $(pkg-config --cflags --libs tarnwick-xm) -lm
 */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <tarnwick/xm.h>

enum { rate = 32000, framesPerCall = 4096 };

/* A little-endian field of the WAV header. */
static void put(unsigned char* out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out[i] = (unsigned char)(value >> (8 * i));
    }
}

/* The 44-byte header of a stereo WAV of `dataBytes` bytes: integer PCM of 16 bits, or IEEE float of 32. */
static int writeHeader(FILE* file, uint32_t dataBytes, int isFloat) {
    const uint32_t bytesPerSample = isFloat ? 4 : 2;
    unsigned char header[44] = "RIFF....WAVEfmt ";
    put(header + 4, dataBytes + 36, 4);
    put(header + 16, 16, 4);              /* format chunk size */
    put(header + 20, isFloat ? 3 : 1, 2); /* IEEE float or integer PCM */
    put(header + 22, 2, 2);               /* stereo */
    put(header + 24, rate, 4);
    put(header + 28, rate * 2 * bytesPerSample, 4); /* bytes per second */
    put(header + 32, 2 * bytesPerSample, 2);        /* bytes per frame */
    put(header + 34, 8 * bytesPerSample, 2);        /* bits per sample */
    memcpy(header + 36, "data", 4);
    put(header + 40, dataBytes, 4);
    return fwrite(header, 1, sizeof header, file) == sizeof header;
}

/* Renders up to `want` frames and writes them as the file's little-endian samples; the frames
 * rendered, or -1 when the render or the write failed. */
static int32_t renderInto(FILE* out, TxmPlayer* player, int32_t want, int isFloat) {
    static int16_t pcm[framesPerCall * 2];
    static float real[framesPerCall * 2];
    unsigned char bytes[framesPerCall * 8];
    const int32_t got = isFloat ? txmRenderFloat(player, real, want) : txmRender(player, pcm, want);
    if (got < 0) {
        return -1;
    }
    /* Native values into bytes one by one, so the file is the same on any machine. */
    for (int32_t k = 0; k < got * 2; ++k) {
        if (isFloat) {
            uint32_t bits;
            memcpy(&bits, &real[k], sizeof bits);
            put(bytes + 4 * k, bits, 4);
        } else {
            put(bytes + 2 * k, (uint16_t)pcm[k], 2);
        }
    }
    const size_t frameBytes = isFloat ? 8 : 4;
    return fwrite(bytes, frameBytes, (size_t)got, out) == (size_t)got ? got : -1;
}

int main(int argc, char** argv) {
    const int isFloat = argc == 5 && strcmp(argv[1], "--float") == 0;
    if (argc != 4 + isFloat) {
        fprintf(stderr, "usage: xm_render [--float] FILE OUT.wav SECONDS\n");
        return 2;
    }
    const char* path = argv[1 + isFloat];
    const char* outPath = argv[2 + isFloat];
    const double seconds = strtod(argv[3 + isFloat], NULL);
    if (!(seconds > 0.0 && seconds <= 3 * 3600.0)) {
        fprintf(stderr, "xm_render: SECONDS must lie above 0 and within 3 hours\n");
        return 2;
    }
    char error[256];
    TxmModule* module = NULL;
    if (txmLoadFile(path, &module, error, sizeof error) != TxmOk) {
        fprintf(stderr, "xm_render: %s\n", error);
        return 1;
    }
    for (int32_t i = 0; i < txmWarningCount(module); ++i) {
        fprintf(stderr, "xm_render: warning: %s\n", txmWarningText(module, i, NULL));
    }
    TxmPlayer* player = NULL;
    FILE* out = fopen(outPath, "wb");
    if (!out || !writeHeader(out, 0, isFloat) || txmCreatePlayer(module, rate, 1, &player) != TxmOk) {
        fprintf(stderr, "xm_render: cannot write %s or start the song\n", outPath);
        if (out) {
            fclose(out);
        }
        txmFreeModule(module);
        return 1;
    }
    const int64_t limit = llround(seconds * rate);
    int64_t done = 0;
    int ok = 1;
    while (ok && done < limit) {
        const int32_t want = limit - done < framesPerCall ? (int32_t)(limit - done) : framesPerCall;
        const int32_t got = renderInto(out, player, want, isFloat);
        ok = got >= 0;
        done += got > 0 ? got : 0;
        if (got < want) {
            break; /* the song's end */
        }
    }
    const uint32_t frameBytes = isFloat ? 8 : 4;
    ok = ok && fseek(out, 0, SEEK_SET) == 0 && writeHeader(out, (uint32_t)(done * frameBytes), isFloat);
    ok = fclose(out) == 0 && ok;
    txmFreePlayer(player);
    txmFreeModule(module);
    if (!ok) {
        fprintf(stderr, "xm_render: cannot write %s\n", outPath);
        return 1;
    }
    printf("xm_render: wrote %s: %lld frames at %d Hz\n", outPath, (long long)done, rate);
    return 0;
}
