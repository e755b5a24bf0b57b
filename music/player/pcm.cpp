// The float mix to 16-bit PCM, rounded and clipped.
#include "music/player/pcm.h"

#include <algorithm>
#include <cmath>

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// One value: nearest integer with halves to even (the default rounding mode), clipped to 16 bits.
std::int16_t pcmValue(float value) {
    return static_cast<std::int16_t>(std::lrint(std::clamp(value, -32768.0f, 32767.0f)));
}

#if defined(__wasm_simd128__)
// Eight values (four frames) at a time in WebAssembly, as the SSE2 path below does them: clipped first with
// its minimum and maximum (pmin and pmax pick as they do), rounded to the nearest with ties to even, then
// made whole exactly. The SSE2 names over WebAssembly round through lrint one value at a time, which is slow.
void convertGroupsOfEight(std::int16_t* destination, const float* source, std::int32_t groups) {
    const v128_t lowest = wasm_f32x4_splat(-32768.0f);
    const v128_t highest = wasm_f32x4_splat(32767.0f);
    const auto rounded = [&](const float* values) {
        const v128_t clipped = wasm_f32x4_pmax(lowest, wasm_f32x4_pmin(highest, wasm_v128_load(values)));
        return wasm_i32x4_trunc_sat_f32x4(wasm_f32x4_nearest(clipped));
    };
    for (std::int32_t g = 0; g < groups; ++g) {
        wasm_v128_store(destination, wasm_i16x8_narrow_i32x4(rounded(source), rounded(source + 4)));
        source += 8;
        destination += 8;
    }
}
#elif defined(__SSE2__)
// Eight values (four frames) at a time, rounded and clipped as pcmValue does: the conversion
// rounds by the same default mode, and the clip comes first so no value is out of range.
void convertGroupsOfEight(std::int16_t* destination, const float* source, std::int32_t groups) {
    const __m128 lowest = _mm_set1_ps(-32768.0f);
    const __m128 highest = _mm_set1_ps(32767.0f);
    const auto rounded = [&](const float* values) {
        return _mm_cvtps_epi32(_mm_max_ps(_mm_min_ps(_mm_loadu_ps(values), highest), lowest));
    };
    for (std::int32_t g = 0; g < groups; ++g) {
        const __m128i pcm = _mm_packs_epi32(rounded(source), rounded(source + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), pcm);
        source += 8;
        destination += 8;
    }
}
#endif

} // namespace

void convertBlock(std::int16_t* destination, const float* source, std::int32_t frameCount) {
    if (frameCount <= 0 || !destination || !source) {
        return;
    }
    const std::int32_t values = frameCount * 2;
    std::int32_t k = 0;
#if defined(__SSE2__) || defined(__wasm_simd128__)
    const std::int32_t groups = values / 8;
    convertGroupsOfEight(destination, source, groups);
    k = 8 * groups;
#endif
    for (; k < values; ++k) {
        destination[k] = pcmValue(source[k]);
    }
}
