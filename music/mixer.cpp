// The software mixer: resamples every sounding voice into the float mix with linear
// interpolation, loops and volume ramps. Each run of frames is sized to the next loop boundary
// or ramp end before it is mixed, so the inner loops test nothing but the frame count.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "music/audio_output.h"
#include "music/song.h"
#include "music/voice.h"

namespace {

using Position = std::uint64_t; // 32.32: whole elements in the high word
constexpr Position lowBit = 1;
constexpr std::uint64_t never = std::numeric_limits<std::uint64_t>::max();
constexpr float weightScale = 1.0f / 2147483648.0f; // 2^-31
constexpr float levelScale = 1.0f / 255.0f;

std::uint32_t whole(Position p)
{
    return static_cast<std::uint32_t>(p >> 32);
}

Position fromWhole(std::uint64_t elements)
{
    return elements << 32;
}

// The interpolated sample value at p; the lowest bit of the fraction is not used.
float sampleAt(const std::int16_t* data, Position p)
{
    const std::uint32_t i = whole(p);
    const float weight = static_cast<float>(static_cast<std::uint32_t>(p) >> 1) * weightScale;
    const float a = data[i];
    const float b = data[i + 1];
    return a + weight * (b - a);
}

template <bool Backward>
Position advance(Position p, Position step)
{
    return Backward ? (p & ~lowBit) - step : (p & ~lowBit) + step;
}

// Once a frame has dropped the lowest bit, every later frame moves by the same amount: the
// step with its lowest bit cleared going forward, rounded up to even going back.
template <bool Backward>
Position laterStep(Position step)
{
    return Backward ? (step + 1) & ~lowBit : step & ~lowBit;
}

// Every frame clears the lowest bit of the position before it steps, so from the second frame on
// the positions move by laterStep; these two give the exact number of frames mixed before the
// boundary.
std::uint64_t framesForward(Position p, Position step, Position end)
{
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

std::uint64_t framesBackward(Position p, Position step, Position start)
{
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

template <bool Backward>
Position mixSteady(float* out, std::int32_t frames, const std::int16_t* data, Position p, Position step, float left,
                   float right)
{
    if (frames <= 0) {
        return p;
    }
    const float first = sampleAt(data, p);
    out[0] += first * left;
    out[1] += first * right;
    p = advance<Backward>(p, step);
    const Position later = laterStep<Backward>(step);
    std::int32_t k = 1;
    for (; k + 1 < frames; k += 2) {
        const float s0 = sampleAt(data, p);
        const float s1 = sampleAt(data, Backward ? p - later : p + later);
        p = Backward ? p - 2 * later : p + 2 * later;
        out[2 * k] += s0 * left;
        out[2 * k + 1] += s0 * right;
        out[2 * k + 2] += s1 * left;
        out[2 * k + 3] += s1 * right;
    }
    if (k < frames) {
        const float s = sampleAt(data, p);
        p = Backward ? p - later : p + later;
        out[2 * k] += s * left;
        out[2 * k + 1] += s * right;
    }
    return p;
}

template <bool Backward>
Position mixRamp(float* out, std::int32_t frames, const std::int16_t* data, Position p, Position step, float& left,
                 float& right, float leftStep, float rightStep)
{
    for (std::int32_t k = 0; k < frames; ++k) {
        const float s = sampleAt(data, p);
        p = advance<Backward>(p, step);
        out[0] += s * left;
        out[1] += s * right;
        left += leftStep;
        right += rightStep;
        out += 2;
    }
    return p;
}

std::uint8_t reachedLevel(float level)
{
    // Halves go to the even neighbour under the default rounding mode.
    return static_cast<std::uint8_t>(std::clamp(std::nearbyint(static_cast<double>(level) * 255.0), 0.0, 255.0));
}

// The frames of the ramp to run now: the running one if the targets are unchanged, a new one if
// a level differs from its target, none when the voice has settled.
std::int32_t rampFramesNow(Voice& voice)
{
    if (voice.rampFramesLeft > 0 && voice.leftLevel == voice.rampTargetLeft && voice.rightLevel == voice.rampTargetRight) {
        return voice.rampFramesLeft;
    }
    voice.rampTargetLeft = voice.leftLevel;
    voice.rampTargetRight = voice.rightLevel;
    const auto stepFor = [](std::uint8_t target, std::uint8_t current) {
        return static_cast<float>((static_cast<double>(target) - current) * (1.0 / 255.0) * audioOutput.rampReciprocal);
    };
    voice.rampStepLeft = voice.leftLevel != voice.currentLeft ? stepFor(voice.leftLevel, voice.currentLeft) : 0.0f;
    voice.rampStepRight = voice.rightLevel != voice.currentRight ? stepFor(voice.rightLevel, voice.currentRight) : 0.0f;
    const bool differs = voice.leftLevel != voice.currentLeft || voice.rightLevel != voice.currentRight;
    voice.rampFramesLeft = differs ? audioOutput.rampFrames : 0;
    return voice.rampFramesLeft;
}

void stopPlaying(Voice& voice, Position& p)
{
    voice.sample = nullptr;
    p = 0;
}

// What happens at the boundary; false when the voice stopped.
bool applyLoopRule(Voice& voice, const Sample& sample, Position& p)
{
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

void mixVoice(Voice& voice, float* out, std::int32_t frameCount)
{
    const Sample& sample = *voice.sample;
    const std::int16_t* data = sample.data.get();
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
        const std::int32_t ramp = rampFramesNow(voice);
        const bool rampEndsFirst = ramp > 0 && ramp < frames;
        if (rampEndsFirst) {
            frames = ramp;
        }
        if (ramp > 0) {
            float left = voice.currentLeft * levelScale;
            float right = voice.currentRight * levelScale;
            p = backward ? mixRamp<true>(out, frames, data, p, step, left, right, voice.rampStepLeft, voice.rampStepRight)
                         : mixRamp<false>(out, frames, data, p, step, left, right, voice.rampStepLeft, voice.rampStepRight);
            if (frames > 0) {
                voice.currentLeft = reachedLevel(left);
                voice.currentRight = reachedLevel(right);
            }
            voice.rampFramesLeft -= frames;
        } else {
            const float left = voice.leftLevel * levelScale;
            const float right = voice.rightLevel * levelScale;
            p = backward ? mixSteady<true>(out, frames, data, p, step, left, right)
                         : mixSteady<false>(out, frames, data, p, step, left, right);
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

void mixVoices(float* destination, ListNode& voiceList, std::int32_t frameCount)
{
    if (frameCount < 1) {
        return;
    }
    for (ListNode* node = voiceList.next; node != &voiceList; node = node->next) {
        Voice& voice = static_cast<Voice&>(*node);
        if (voice.sample) {
            mixVoice(voice, destination, frameCount);
        }
    }
}
