// The star pattern's generator: state = state x 214013 + 2531011, modulo 2^32.
#include "effects/star_random.h"

std::int32_t StarRandom::next() {
    state = state * 214013u + 2531011u;
    return static_cast<std::int32_t>((state >> 16) & 0x7FFFu);
}
