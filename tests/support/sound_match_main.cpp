// sound_match LIVE OFFLINE MIN_SAMPLES: compares a live recording with an offline render after their silent
// starts; exit code 0 when at least MIN_SAMPLES samples were compared and all are equal.
#include <cstdio>
#include <cstdlib>

#include "tests/support/sound_match.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: sound_match LIVE OFFLINE MIN_SAMPLES\n");
        return 2;
    }
    const std::vector<std::int16_t> live = readSoundSamples(argv[1]);
    const std::vector<std::int16_t> offline = readSoundSamples(argv[2]);
    const auto minimum = std::strtoull(argv[3], nullptr, 10);
    const SoundMatch match = compareAfterSilence(live, offline);
    std::printf("%zu samples compared after %zu silent live and %zu silent offline samples; %zu differ",
                match.compared, match.liveLead, match.offlineLead, match.mismatches);
    if (match.mismatches > 0) std::printf(", the first at %zu", match.firstMismatch);
    std::printf("\n");
    return match.mismatches == 0 && match.compared >= minimum ? 0 : 1;
}
