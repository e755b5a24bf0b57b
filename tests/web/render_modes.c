/* render_modes FILE SECONDS: renders a module once for each interpolation (nearest, linear, cubic) through
 * tarnwick-xm and prints one line per mode with the frames and a 64-bit FNV-1a hash of the 16-bit samples.
 * Built natively and for Node, so the browser build's mixer paths can be compared with the native ones. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <tarnwick/xm.h>

enum { rate = 44100, blockFrames = 1024 };

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: render_modes FILE SECONDS\n");
        return 2;
    }
    TxmModule* module = NULL;
    char error[200];
    if (txmLoadFile(argv[1], &module, error, sizeof error) != TxmOk) {
        fprintf(stderr, "render_modes: %s: %s\n", argv[1], error);
        return 1;
    }
    const int64_t limit = (int64_t)(strtod(argv[2], NULL) * rate);
    static const char* const names[] = {"nearest", "linear", "cubic"};
    int16_t block[2 * blockFrames];
    for (int mode = TxmInterpolationNearest; mode <= TxmInterpolationCubic; ++mode) {
        TxmPlayer* player = NULL;
        if (txmCreatePlayer(module, rate, 1, &player) != TxmOk ||
            txmSetInterpolation(player, (TxmInterpolation)mode) != TxmOk) {
            fprintf(stderr, "render_modes: cannot make a player\n");
            return 1;
        }
        uint64_t hash = 14695981039346656037ull;
        int64_t frames = 0;
        while (frames < limit) {
            const int32_t wanted = limit - frames < blockFrames ? (int32_t)(limit - frames) : blockFrames;
            const int32_t got = txmRender(player, block, wanted);
            if (got <= 0) break;
            const uint8_t* bytes = (const uint8_t*)block;
            for (size_t i = 0; i < (size_t)got * 4; ++i)
                hash = (hash ^ bytes[i]) * 1099511628211ull;
            frames += got;
        }
        printf("%s %lld %016llx\n", names[mode], (long long)frames, (unsigned long long)hash);
        txmFreePlayer(player);
    }
    txmFreeModule(module);
    return 0;
}
