// The software mixer: resamples every sounding voice into the float mix with nearest, linear (the
// default) or cubic interpolation, loops and volume ramps. Each run of frames is sized to the next loop
// boundary or ramp end before it is mixed, so the inner loops test nothing but the frame count.
#include "music/player/mixer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "music/module/module.h"
#include "music/player/voice.h"

namespace {

using Position = std::uint64_t; // 32.32: whole elements in the high word
constexpr Position lowBit = 1;
constexpr std::uint64_t never = std::numeric_limits<std::uint64_t>::max();
constexpr float weightScale = 1.0f / 2147483648.0f; // 2^-31

// The gain of a level: L / 255 divided in float, which for 126 levels is not L x (1 / 255).
float levelFactor(std::uint8_t level) {
    return static_cast<float>(level) / 255.0f;
}

std::uint32_t whole(Position p) {
    return static_cast<std::uint32_t>(p >> 32);
}

Position fromWhole(std::uint64_t elements) {
    return elements << 32;
}

// The weight of the fraction of p; its lowest bit is not used.
float weightAt(Position p) {
    return static_cast<float>(static_cast<std::uint32_t>(p) >> 1) * weightScale;
}

// The interpolations, each a policy with the sample value at a position. Positions stay inside the
// part of the sample that plays ([0, loop end)); the points an interpolation reads past it come from
// the loop's guard elements or, for cubic, from the loop rule itself.
struct Nearest {
    static float at(const Sample& sample, Position p) { return sample.data[whole(p)]; }
};

struct Linear {
    static float at(const Sample& sample, Position p) {
        const std::uint32_t i = whole(p);
        const float a = sample.data[i];
        const float b = sample.data[i + 1];
        return a + weightAt(p) * (b - a);
    }
};

// Catmull-Rom through the elements i - 1 ... i + 2, in one fixed order of float operations that the
// vector path repeats lane by lane.
float cubicValue(float a, float b, float c, float d, float t) {
    const float c0 = c - a;
    const float c1 = (((a + a) - 5.0f * b) + 4.0f * c) - d;
    const float c2 = 3.0f * (b - c) + (d - a);
    return b + (0.5f * t) * (c0 + t * (c1 + t * c2));
}

struct Cubic {
    // Element k as playback reaches it: zero before the sample's start; past the loop's end the loop's
    // wrap, the ping-pong mirror, or zero after an unlooped end.
    static std::int32_t element(const Sample& sample, std::int64_t k) {
        const std::int64_t end = std::int64_t{sample.loopStart} + sample.loopLength;
        if (k < 0) return 0;
        if (k < end) return sample.data[k];
        const std::int64_t past = k - end;
        if (sample.loopLength == 0) return 0;
        switch (sample.loopMode) {
        case LoopForward:
            return sample.data[sample.loopStart + past % sample.loopLength];
        case LoopPingPong:
            return sample.data[std::max<std::int64_t>(end - 1 - past % sample.loopLength, sample.loopStart)];
        default:
            return 0;
        }
    }
    // Whether elements i - 1 ... i + 2 all lie in the sample's data before the loop's end.
    static bool inside(const Sample& sample, std::uint32_t i) {
        return i >= 1 && std::uint64_t{i} + 2 < std::uint64_t{sample.loopStart} + sample.loopLength;
    }
    // The four points at i as 16-bit values, read straight from the data where they lie inside it.
    static void points(const Sample& sample, std::uint32_t i, std::int16_t* four) {
        if (inside(sample, i)) {
            std::memcpy(four, sample.data.get() + i - 1, 4 * sizeof(std::int16_t));
            return;
        }
        for (std::int64_t k = 0; k < 4; ++k) {
            four[k] = static_cast<std::int16_t>(element(sample, std::int64_t{i} - 1 + k));
        }
    }
    static float at(const Sample& sample, Position p) {
        std::int16_t four[4];
        points(sample, whole(p), four);
        return cubicValue(four[0], four[1], four[2], four[3], weightAt(p));
    }
};

template <bool Backward> Position advance(Position p, Position step) {
    return Backward ? (p & ~lowBit) - step : (p & ~lowBit) + step;
}

// Once a frame has dropped the lowest bit, every later frame moves by the same amount: the
// step with its lowest bit cleared going forward, rounded up to even going back.
template <bool Backward> Position laterStep(Position step) {
    return Backward ? (step + 1) & ~lowBit : step & ~lowBit;
}

// Every frame clears the lowest bit of the position before it steps, so from the second frame on
// the positions move by laterStep; these two give the exact number of frames mixed before the
// boundary.
std::uint64_t framesForward(Position p, Position step, Position end) {
    if (p >= end) {
        return 0;
    }
    const Position first = (p & ~lowBit) + step;
    if (first >= end) {
        return 1;
    }
    const Position later = laterStep<false>(step);
    if (later == 0) {
        return never;
    }
    return 1 + (end - first + later - 1) / later;
}

std::uint64_t framesBackward(Position p, Position step, Position start) {
    if (p < start) {
        return 0;
    }
    const Position above = (p & ~lowBit) - start;
    if (above < step) {
        return 1;
    }
    const Position later = laterStep<true>(step);
    if (later == 0) {
        return never;
    }
    return (above - step) / later + 2;
}

// The levels of a settled voice: the same for every frame.
struct ConstantLevels {
    float left;
    float right;
    void advance() {}
};

// The levels of a running ramp: each frame adds its step, one frame after the other.
struct RampLevels {
    float left;
    float right;
    float leftStep;
    float rightStep;
    void advance() {
        left += leftStep;
        right += rightStep;
    }
};

// Adds one frame of the sample at p into the float pair at out.
template <typename Interpolation, typename Levels>
void mixFrame(float* out, const Sample& sample, Position p, const Levels& levels) {
    const float s = Interpolation::at(sample, p);
    out[0] += s * levels.left;
    out[1] += s * levels.right;
}

#if defined(__SSE2__)
// Levels four frames at a time: frames 0 and 1 as left, right, left, right, then frames 2 and 3.
struct ConstantLevelGroups {
    __m128 pairs;
    explicit ConstantLevelGroups(const ConstantLevels& levels)
        : pairs(_mm_setr_ps(levels.left, levels.right, levels.left, levels.right)) {}
    __m128 firstTwo() const { return pairs; }
    __m128 lastTwo() const { return pairs; }
    void advance() {}
    void storeInto(ConstantLevels&) const {}
};

// Each lane is two frames ahead of the lane it follows, so two steps added one after the other
// give exactly the sums of the frame-by-frame ramp.
struct RampLevelGroups {
    __m128 steps;
    __m128 first;
    __m128 last;
    explicit RampLevelGroups(const RampLevels& levels)
        : steps(_mm_setr_ps(levels.leftStep, levels.rightStep, levels.leftStep, levels.rightStep)),
          first(_mm_setr_ps(levels.left, levels.right, levels.left + levels.leftStep,
                            levels.right + levels.rightStep)),
          last(twoStepsOn(first)) {}
    __m128 twoStepsOn(__m128 pairs) const { return _mm_add_ps(_mm_add_ps(pairs, steps), steps); }
    __m128 firstTwo() const { return first; }
    __m128 lastTwo() const { return last; }
    void advance() {
        first = twoStepsOn(last);
        last = twoStepsOn(first);
    }
    void storeInto(RampLevels& levels) const {
        levels.left = _mm_cvtss_f32(first);
        levels.right = _mm_cvtss_f32(_mm_shuffle_ps(first, first, _MM_SHUFFLE(1, 1, 1, 1)));
    }
};

template <typename Levels> struct LevelGroupsOf;
template <> struct LevelGroupsOf<ConstantLevels> { using Type = ConstantLevelGroups; };
template <> struct LevelGroupsOf<RampLevels> { using Type = RampLevelGroups; };

// The two neighbouring elements at the whole part of p in one 32-bit lane: data[i] in the low
// half, data[i + 1] in the high half.
__m128i elementPairAt(const std::int16_t* data, Position p) {
    std::int32_t pair;
    std::memcpy(&pair, data + whole(p), sizeof pair);
    return _mm_cvtsi32_si128(pair);
}

// Mixes groups x 4 frames whose positions are p, p + delta, p + 2 delta, ... (mod 2^64), with
// the same float operations per frame as mixFrame; returns the position after the last frame and
// leaves the levels at those of the frame after it.
template <typename Levels>
Position mixGroupsOfFour(float* out, std::int32_t groups, const std::int16_t* data, Position p,
                         Position delta, Levels& levels) {
    const auto low = [](Position q) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(q)); };
    __m128i fraction = _mm_setr_epi32(low(p), low(p + delta), low(p + 2 * delta), low(p + 3 * delta));
    const __m128i fractionStep = _mm_set1_epi32(low(4 * delta));
    const __m128 scale = _mm_set1_ps(weightScale);
    typename LevelGroupsOf<Levels>::Type levelGroups(levels);
    for (std::int32_t g = 0; g < groups; ++g) {
        const __m128i pairs = _mm_unpacklo_epi64(
            _mm_unpacklo_epi32(elementPairAt(data, p), elementPairAt(data, p + delta)),
            _mm_unpacklo_epi32(elementPairAt(data, p + 2 * delta), elementPairAt(data, p + 3 * delta)));
        p += 4 * delta;
        const __m128 a = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_slli_epi32(pairs, 16), 16));
        const __m128 b = _mm_cvtepi32_ps(_mm_srai_epi32(pairs, 16));
        const __m128 weight = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(fraction, 1)), scale);
        fraction = _mm_add_epi32(fraction, fractionStep);
        const __m128 s = _mm_add_ps(a, _mm_mul_ps(weight, _mm_sub_ps(b, a)));
        const __m128 firstTwo = _mm_mul_ps(_mm_unpacklo_ps(s, s), levelGroups.firstTwo());
        const __m128 lastTwo = _mm_mul_ps(_mm_unpackhi_ps(s, s), levelGroups.lastTwo());
        levelGroups.advance();
        _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), firstTwo));
        _mm_storeu_ps(out + 4, _mm_add_ps(_mm_loadu_ps(out + 4), lastTwo));
        out += 8;
    }
    levelGroups.storeInto(levels);
    return p;
}

// The cubic interpolation of mixGroupsOfFour: the same float operations as Cubic::at, four frames at a
// time.
template <typename Levels>
Position mixCubicGroupsOfFour(float* out, std::int32_t groups, const Sample& sample, Position p,
                              Position delta, Levels& levels) {
    const auto low = [](Position q) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(q)); };
    const auto pointsAt = [&](Position q) {
        std::int16_t four[4];
        Cubic::points(sample, whole(q), four);
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(four));
    };
    __m128i fraction = _mm_setr_epi32(low(p), low(p + delta), low(p + 2 * delta), low(p + 3 * delta));
    const __m128i fractionStep = _mm_set1_epi32(low(4 * delta));
    const __m128 scale = _mm_set1_ps(weightScale);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 three = _mm_set1_ps(3.0f);
    const __m128 four = _mm_set1_ps(4.0f);
    const __m128 five = _mm_set1_ps(5.0f);
    typename LevelGroupsOf<Levels>::Type levelGroups(levels);
    for (std::int32_t g = 0; g < groups; ++g) {
        // Frame f's points a, b, c, d as 16-bit values; then a0 a1 a2 a3 b0 ... and c0 ... d3.
        const __m128i f01 = _mm_unpacklo_epi16(pointsAt(p), pointsAt(p + delta));
        const __m128i f23 = _mm_unpacklo_epi16(pointsAt(p + 2 * delta), pointsAt(p + 3 * delta));
        p += 4 * delta;
        const __m128i ab = _mm_unpacklo_epi32(f01, f23);
        const __m128i cd = _mm_unpackhi_epi32(f01, f23);
        const auto widen = [](__m128i values) { return _mm_cvtepi32_ps(_mm_srai_epi32(values, 16)); };
        const __m128 a = widen(_mm_unpacklo_epi16(ab, ab));
        const __m128 b = widen(_mm_unpackhi_epi16(ab, ab));
        const __m128 c = widen(_mm_unpacklo_epi16(cd, cd));
        const __m128 d = widen(_mm_unpackhi_epi16(cd, cd));
        const __m128 t = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(fraction, 1)), scale);
        fraction = _mm_add_epi32(fraction, fractionStep);
        const __m128 c0 = _mm_sub_ps(c, a);
        const __m128 c1 =
            _mm_sub_ps(_mm_add_ps(_mm_sub_ps(_mm_add_ps(a, a), _mm_mul_ps(five, b)), _mm_mul_ps(four, c)), d);
        const __m128 c2 = _mm_add_ps(_mm_mul_ps(three, _mm_sub_ps(b, c)), _mm_sub_ps(d, a));
        const __m128 curve = _mm_add_ps(c0, _mm_mul_ps(t, _mm_add_ps(c1, _mm_mul_ps(t, c2))));
        const __m128 s = _mm_add_ps(b, _mm_mul_ps(_mm_mul_ps(half, t), curve));
        const __m128 firstTwo = _mm_mul_ps(_mm_unpacklo_ps(s, s), levelGroups.firstTwo());
        const __m128 lastTwo = _mm_mul_ps(_mm_unpackhi_ps(s, s), levelGroups.lastTwo());
        levelGroups.advance();
        _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), firstTwo));
        _mm_storeu_ps(out + 4, _mm_add_ps(_mm_loadu_ps(out + 4), lastTwo));
        out += 8;
    }
    levelGroups.storeInto(levels);
    return p;
}
#endif

// Only an x86 processor is asked at run time for AVX2; WebAssembly's SIMD (the SSE2 calls over -msimd128)
// takes the four-frame path alone.
#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define MIXER_AVX2_AT_RUN_TIME 1
#endif

#if defined(MIXER_AVX2_AT_RUN_TIME)
bool cpuHasAvx2() {
    static const bool hasAvx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return hasAvx2;
}

// Settled voices go eight frames at a time where the processor has AVX2: the frames of
// mixGroupsOfFour in one register, the same operations lane by lane.
__attribute__((target("avx2"))) Position mixGroupsOfEight(float* out, std::int32_t groups,
                                                          const std::int16_t* data, Position p,
                                                          Position delta, const ConstantLevels& levels) {
    const auto low = [](Position q) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(q)); };
    __m256i fraction =
        _mm256_setr_epi32(low(p), low(p + delta), low(p + 2 * delta), low(p + 3 * delta), low(p + 4 * delta),
                          low(p + 5 * delta), low(p + 6 * delta), low(p + 7 * delta));
    const __m256i fractionStep = _mm256_set1_epi32(low(8 * delta));
    const __m256 scale = _mm256_set1_ps(weightScale);
    const float left = levels.left;
    const float right = levels.right;
    const __m256 pairsOfLevels = _mm256_setr_ps(left, right, left, right, left, right, left, right);
    const auto fourPairsAt = [&](Position q) {
        return _mm_unpacklo_epi64(
            _mm_unpacklo_epi32(elementPairAt(data, q), elementPairAt(data, q + delta)),
            _mm_unpacklo_epi32(elementPairAt(data, q + 2 * delta), elementPairAt(data, q + 3 * delta)));
    };
    for (std::int32_t g = 0; g < groups; ++g) {
        const __m256i pairs =
            _mm256_inserti128_si256(_mm256_castsi128_si256(fourPairsAt(p)), fourPairsAt(p + 4 * delta), 1);
        p += 8 * delta;
        const __m256 a = _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(pairs, 16), 16));
        const __m256 b = _mm256_cvtepi32_ps(_mm256_srai_epi32(pairs, 16));
        const __m256 weight = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(fraction, 1)), scale);
        fraction = _mm256_add_epi32(fraction, fractionStep);
        const __m256 s = _mm256_add_ps(a, _mm256_mul_ps(weight, _mm256_sub_ps(b, a)));
        // Within each half: frames 0, 0, 1, 1 and 2, 2, 3, 3; then the halves are put in order.
        const __m256 low01 = _mm256_unpacklo_ps(s, s);
        const __m256 high23 = _mm256_unpackhi_ps(s, s);
        const __m256 firstFour = _mm256_mul_ps(_mm256_permute2f128_ps(low01, high23, 0x20), pairsOfLevels);
        const __m256 lastFour = _mm256_mul_ps(_mm256_permute2f128_ps(low01, high23, 0x31), pairsOfLevels);
        _mm256_storeu_ps(out, _mm256_add_ps(_mm256_loadu_ps(out), firstFour));
        _mm256_storeu_ps(out + 8, _mm256_add_ps(_mm256_loadu_ps(out + 8), lastFour));
        out += 16;
    }
    return p;
}
#endif

// Mixes a run of frames that meets no boundary. Frames after the first move by the same delta,
// so they are mixed eight or four at a time where the processor allows; the first frame and the
// last few go one at a time. Returns the position after the run and leaves the levels at those of
// the frame after it.
template <typename Interpolation, bool Backward, typename Levels>
Position mixRun(float* out, std::int32_t frames, const Sample& sample, Position p, Position step,
                Levels& levels) {
    if (frames <= 0) {
        return p;
    }
    [[maybe_unused]] const std::int16_t* data = sample.data.get();
    mixFrame<Interpolation>(out, sample, p, levels);
    levels.advance();
    p = advance<Backward>(p, step);
    const Position delta = Backward ? Position{0} - laterStep<true>(step) : laterStep<false>(step);
    std::int32_t k = 1;
#if defined(MIXER_AVX2_AT_RUN_TIME)
    if constexpr (std::is_same_v<Interpolation, Linear> && std::is_same_v<Levels, ConstantLevels>) {
        if (cpuHasAvx2()) {
            const std::int32_t eights = (frames - 1) / 8;
            p = mixGroupsOfEight(out + 2, eights, data, p, delta, levels);
            k += 8 * eights;
        }
    }
#endif
#if defined(__SSE2__)
    const std::int32_t groups = (frames - k) / 4;
    if constexpr (std::is_same_v<Interpolation, Linear>) {
        p = mixGroupsOfFour(out + 2 * k, groups, data, p, delta, levels);
        k += 4 * groups;
    } else if constexpr (std::is_same_v<Interpolation, Cubic>) {
        p = mixCubicGroupsOfFour(out + 2 * k, groups, sample, p, delta, levels);
        k += 4 * groups;
    }
#endif
    for (; k < frames; ++k) {
        mixFrame<Interpolation>(out + 2 * k, sample, p, levels);
        levels.advance();
        p += delta;
    }
    return p;
}

// A silent voice is not mixed: its position moves on exactly as mixing would have moved it.
template <bool Backward> Position skipSteady(std::int32_t frames, Position p, Position step) {
    if (frames <= 0) {
        return p;
    }
    const Position rest = laterStep<Backward>(step) * static_cast<Position>(frames - 1);
    return Backward ? advance<true>(p, step) - rest : advance<false>(p, step) + rest;
}

std::uint8_t reachedLevel(float level) {
    // Halves go to the even neighbour under the default rounding mode.
    return static_cast<std::uint8_t>(
        std::clamp(std::nearbyint(static_cast<double>(level) * 255.0), 0.0, 255.0));
}

// The frames of the ramp to run now: the running one if the targets are unchanged, a new one if
// a level differs from its target, none when the voice has settled.
std::int32_t rampFramesNow(const VoicePool& pool, Voice& voice) {
    if (voice.rampFramesLeft > 0 && voice.leftLevel == voice.rampTargetLeft &&
        voice.rightLevel == voice.rampTargetRight) {
        return voice.rampFramesLeft;
    }
    voice.rampTargetLeft = voice.leftLevel;
    voice.rampTargetRight = voice.rightLevel;
    const auto stepFor = [&pool](std::uint8_t target, std::uint8_t current) {
        return static_cast<float>((static_cast<double>(target) - current) * (1.0 / 255.0) *
                                  pool.rampReciprocal);
    };
    voice.rampStepLeft =
        voice.leftLevel != voice.currentLeft ? stepFor(voice.leftLevel, voice.currentLeft) : 0.0f;
    voice.rampStepRight =
        voice.rightLevel != voice.currentRight ? stepFor(voice.rightLevel, voice.currentRight) : 0.0f;
    const bool differs = voice.leftLevel != voice.currentLeft || voice.rightLevel != voice.currentRight;
    voice.rampFramesLeft = differs ? pool.rampFrames : 0;
    return voice.rampFramesLeft;
}

void stopPlaying(Voice& voice, Position& p) {
    voice.sample = nullptr;
    p = 0;
}

// What happens at the boundary; false when the voice stopped.
bool applyLoopRule(Voice& voice, const Sample& sample, Position& p) {
    const Position start = fromWhole(sample.loopStart);
    const Position length = fromWhole(sample.loopLength);
    const Position end = start + length;
    if (sample.loopLength == 0) {
        stopPlaying(voice, p);
        return false;
    }
    switch (sample.loopMode) {
    case LoopForward:
        // Taking whole loop lengths off until inside; the fraction stays.
        if (p >= end) {
            p = start + (p - start) % length;
        }
        return true;
    case LoopPingPong:
        // Mirror one unit inside the boundary just reached, and again at the other end while a
        // long step still leaves the position outside the loop.
        do {
            if (voice.direction == backwardDirection) {
                p = 2 * start - p - 1;
                voice.direction = forwardDirection;
            } else {
                p = 2 * end - p - 1;
                voice.direction = backwardDirection;
            }
        } while (whole(p) < sample.loopStart || p >= end);
        return true;
    default:
        stopPlaying(voice, p);
        return false;
    }
}

template <typename Interpolation>
void mixVoice(const VoicePool& pool, Voice& voice, float* out, std::int32_t frameCount) {
    const Sample& sample = *voice.sample;
    const Position step = fromWhole(voice.stepInt) | voice.stepFrac;
    Position p = fromWhole(voice.positionInt) | voice.positionFrac;
    std::int32_t remaining = frameCount;
    for (;;) {
        const bool backward = voice.direction == backwardDirection;
        const std::uint64_t toBoundary =
            backward ? framesBackward(p, step, fromWhole(sample.loopStart))
                     : framesForward(p, step, fromWhole(std::uint64_t{sample.loopStart} + sample.loopLength));
        const bool reachesBoundary = toBoundary <= static_cast<std::uint64_t>(remaining);
        std::int32_t frames = reachesBoundary ? static_cast<std::int32_t>(toBoundary) : remaining;
        const std::int32_t ramp = rampFramesNow(pool, voice);
        const bool rampEndsFirst = ramp > 0 && ramp < frames;
        if (rampEndsFirst) {
            frames = ramp;
        }
        if (ramp > 0) {
            RampLevels levels{levelFactor(voice.currentLeft), levelFactor(voice.currentRight),
                              voice.rampStepLeft, voice.rampStepRight};
            p = backward ? mixRun<Interpolation, true>(out, frames, sample, p, step, levels)
                         : mixRun<Interpolation, false>(out, frames, sample, p, step, levels);
            if (frames > 0) {
                voice.currentLeft = reachedLevel(levels.left);
                voice.currentRight = reachedLevel(levels.right);
            }
            voice.rampFramesLeft -= frames;
        } else if (voice.leftLevel == 0 && voice.rightLevel == 0) {
            p = backward ? skipSteady<true>(frames, p, step) : skipSteady<false>(frames, p, step);
        } else {
            ConstantLevels levels{levelFactor(voice.leftLevel), levelFactor(voice.rightLevel)};
            p = backward ? mixRun<Interpolation, true>(out, frames, sample, p, step, levels)
                         : mixRun<Interpolation, false>(out, frames, sample, p, step, levels);
        }
        out += 2 * static_cast<std::ptrdiff_t>(frames);
        remaining -= frames;
        if (rampEndsFirst) {
            continue;
        }
        if (!reachesBoundary || !applyLoopRule(voice, sample, p) || remaining == 0) {
            break;
        }
    }
    voice.positionInt = whole(p);
    voice.positionFrac = static_cast<std::uint32_t>(p);
}

} // namespace

void mixVoices(float* destination, VoicePool& pool, std::int32_t frameCount) {
    if (frameCount < 1) {
        return;
    }
    const auto mixEach = [&](auto mix) {
        for (Voice& voice : pool.voices) {
            if (voice.sample) {
                mix(pool, voice, destination, frameCount);
            }
        }
    };
    switch (pool.interpolation) {
    case Interpolation::Nearest:
        mixEach(mixVoice<Nearest>);
        break;
    case Interpolation::Cubic:
        mixEach(mixVoice<Cubic>);
        break;
    default:
        mixEach(mixVoice<Linear>);
        break;
    }
}
