// Tests of the voices and the mixer: steps, levels, loops, start offsets, ramps and clipping.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "music/module/module.h"
#include "music/module/xm_loader.h"
#include "music/player/mixer.h"
#include "music/player/pcm.h"
#include "music/player/voice.h"
#include "tests/support/xm_builder.h"

namespace {

// Element i holds i + 1, so an output value tells which element was read.
std::vector<std::int16_t> ramp(std::size_t length) {
    std::vector<std::int16_t> pcm(length);
    std::iota(pcm.begin(), pcm.end(), std::int16_t{1});
    return pcm;
}

// Each test gets a fresh pool of voiceCount voices at 32000 Hz, and helpers reach voices by index.
class MixerTest : public testing::Test {
  protected:
    Voice& voice(int i) { return pool.voices[static_cast<std::size_t>(i)]; }
    // Pointer subtraction gives the voice's index, which is the form startVoice takes.
    std::int32_t indexOf(const Voice* v) const { return static_cast<std::int32_t>(v - pool.voices.data()); }

    VoicePool pool = makeVoicePool(voiceCount, 32000);

    // A voice at unity gain on the left and half on the right, settled (no ramp).
    Voice& settled(int i) {
        // Setting current equal to target with no ramp frames left means mixing uses level 255 on
        // the left from the very first frame.
        Voice& v = voice(i);
        v.leftLevel = v.currentLeft = 255;
        v.rightLevel = v.currentRight = 0;
        v.rampFramesLeft = 0;
        return v;
    }

    // Starts from a zeroed interleaved stereo buffer of 2 × frames floats, so the output is the
    // voices' sum alone.
    std::vector<float> mix(std::int32_t frames) {
        std::vector<float> out(2 * static_cast<std::size_t>(frames), 0.0f);
        mixVoices(out.data(), pool, frames);
        return out;
    }
};

struct StepCase {
    std::int32_t hertz;
    std::uint32_t stepInt;
    std::uint32_t stepFrac;
};

// The step is the frequency over 32000 in 32.32 fixed point. 8363 gives 0.2613…, whose fraction
// times 2^32 is 1122462859. Both 705600 and 1000000 give 22.05 (fraction 214748364), and 50, 100
// and −5 all give 100 / 32000 (13421772), so the step is bounded to 100–705600 Hz while
// voice.frequency keeps the raw value.
TEST_F(MixerTest, StepIsTheClampedFrequencyOverTheRate) {
    const StepCase cases[] = {
        {8363, 0, 1122462859u},
        {705600, 22, 214748364u},
        {50, 0, 13421772u},
        {100, 0, 13421772u},
        {32000, 1, 0},
        {64000, 2, 0},
        {1000000, 22, 214748364u},
        {-5, 0, 13421772u},
    };
    for (const StepCase& c : cases) {
        EXPECT_TRUE(setVoiceFrequency(pool, voice(0), c.hertz));
        EXPECT_EQ(voice(0).frequency, c.hertz);
        EXPECT_EQ(voice(0).stepInt, c.stepInt) << c.hertz;
        EXPECT_EQ(voice(0).stepFrac, c.stepFrac) << c.hertz;
    }
}

struct LevelCase {
    std::int32_t volume;
    std::int32_t panning;
    std::uint8_t left;
    std::uint8_t right;
};

// The rows fit left = volume × (255 − panning) / 255 and right = volume × panning / 255,
// truncated, with both inputs bounded to 0–255. For example, 127 at 128 gives 63 and 63, and 300
// at 255 gives 0 and 255. The voice keeps the unbounded volume and panning.
TEST_F(MixerTest, LevelsComeFromVolumeAndPanning) {
    const LevelCase cases[] = {
        {127, 128, 63, 63}, {127, 0, 127, 0}, {127, 255, 0, 127}, {255, 128, 127, 128}, {0, 128, 0, 0},
        {300, 255, 0, 255}, {64, -40, 64, 0}, {64, 400, 0, 64},   {-10, 128, 0, 0},
    };
    for (const LevelCase& c : cases) {
        setVoiceVolume(voice(0), c.volume);
        setVoicePanning(voice(0), c.panning);
        EXPECT_EQ(voice(0).volume, c.volume);
        EXPECT_EQ(voice(0).panning, c.panning);
        EXPECT_EQ(voice(0).leftLevel, c.left) << c.volume << " " << c.panning;
        EXPECT_EQ(voice(0).rightLevel, c.right) << c.volume << " " << c.panning;
    }
}

TEST_F(MixerTest, EveryLevelIsTheFactorLevelOver255) {
    // 126 of the 256 levels would differ in the last bit as L x (1 / 255).
    const Sample ones = xm::loadedSample(std::vector<std::int16_t>(64, 1), LoopForward, 0, 64);
    for (int level = 0; level < 256; ++level) {
        const auto l = static_cast<std::uint8_t>(level);
        Voice& steady = voice(0);
        steady.leftLevel = steady.currentLeft = l;
        steady.rightLevel = steady.currentRight = l;
        steady.rampFramesLeft = 0;
        // A ramp's first frame is mixed at the level it starts from.
        Voice& ramping = voice(1);
        ramping.currentLeft = ramping.currentRight = l;
        ramping.leftLevel = ramping.rightLevel = static_cast<std::uint8_t>(255 - level);
        ramping.rampFramesLeft = 0;
        for (Voice* v : {&steady, &ramping}) {
            setVoiceFrequency(pool, *v, 32000);
            startVoice(pool, indexOf(v), &ones);
        }
        // One frame of a sample of ones, so each side equals the two voices' gains added.
        float frame[2] = {0.0f, 0.0f};
        mixVoices(frame, pool, 1);
        const float factor = static_cast<float>(level) / 255.0f;
        EXPECT_EQ(frame[0], factor + factor) << "level " << level;
        EXPECT_EQ(frame[1], factor + factor) << "level " << level;
        // Both voices are stopped so that the next level starts each one afresh.
        stopVoice(pool, 0);
        stopVoice(pool, 1);
    }
}

// Voice 7 is started three times: with an offset past the sample's end, inside it, and exactly at
// it. Only the offset inside is used, and it is then cleared.
TEST_F(MixerTest, StartAndStopVoice) {
    const Sample sample = xm::loadedSample(ramp(4000), LoopForward, 1000, 3000);
    Voice& v = voice(7);
    v.startOffset = 5000; // beyond the loop end: from the start
    v.positionFrac = 123;
    EXPECT_EQ(startVoice(pool, 7, &sample), 7);
    EXPECT_EQ(v.sample, &sample);
    EXPECT_EQ(v.positionInt, 0u);
    EXPECT_EQ(v.positionFrac, 0u);
    EXPECT_EQ(v.direction, forwardDirection);
    // An offset inside the data is used and then cleared, so a later start without a new offset
    // begins at 0.
    v.startOffset = 300;
    startVoice(pool, 7, &sample);
    EXPECT_EQ(v.positionInt, 300u);
    EXPECT_EQ(v.startOffset, 0u);
    v.startOffset = 4000; // exactly the loop end
    startVoice(pool, 7, &sample);
    EXPECT_EQ(v.positionInt, 0u);
    // Set to show that stopVoice leaves the voice's current ramp levels alone.
    v.currentLeft = 40;
    EXPECT_TRUE(stopVoice(pool, 7));
    EXPECT_EQ(v.sample, nullptr);
    EXPECT_EQ(v.positionInt, 0u);
    EXPECT_EQ(v.currentLeft, 40);
    // A null sample and indices outside 0–255 are refused with −1.
    EXPECT_EQ(startVoice(pool, 7, nullptr), -1);
    EXPECT_EQ(startVoice(pool, 256, &sample), -1);
    EXPECT_EQ(startVoice(pool, -1, &sample), -1);
    EXPECT_TRUE(stopVoice(pool, 256)) << "no such voice: nothing sounds there";
}

TEST_F(MixerTest, VoiceOperationsOnAnEmptyPoolDoNothing) {
    const Sample sample = xm::loadedSample(ramp(10), LoopNone, 0, 0);
    pool = makeVoicePool(0, 32000);
    EXPECT_EQ(startVoice(pool, 0, &sample), -1);
    EXPECT_TRUE(stopVoice(pool, 0)) << "stopping is done whether or not there is a voice to stop";
}

// At a step of exactly 1.0 the fraction stays 0, so frame i reads element i as i + 1, and the
// right side stays 0. After element 999 the voice stops at position 0, and the remaining frames
// add nothing.
TEST_F(MixerTest, SampleWithoutLoopPlaysOnceAndStops) {
    const Sample sample = xm::loadedSample(ramp(1000), LoopNone, 0, 0);
    Voice& v = settled(0);
    setVoiceFrequency(pool, v, 32000);
    startVoice(pool, 0, &sample);
    const std::vector<float> out = mix(1200);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_FLOAT_EQ(out[2 * i], static_cast<float>(i + 1)) << i;
        ASSERT_EQ(out[2 * i + 1], 0.0f) << i;
    }
    for (int i = 1000; i < 1200; ++i) {
        ASSERT_EQ(out[2 * i], 0.0f) << i;
    }
    EXPECT_EQ(v.sample, nullptr);
    EXPECT_EQ(v.positionInt, 0u);
}

// The loop runs over elements 100–149. Frames 0–149 read elements 0–149, and after that frame i
// reads 100 + (i − 150) mod 50.
TEST_F(MixerTest, ForwardLoopGoesBackToTheLoopStart) {
    const Sample sample = xm::loadedSample(ramp(200), LoopForward, 100, 50);
    Voice& v = settled(0);
    setVoiceFrequency(pool, v, 32000);
    startVoice(pool, 0, &sample);
    const std::vector<float> out = mix(400);
    for (int i = 0; i < 400; ++i) {
        const int element = i < 150 ? i : 100 + (i - 150) % 50;
        ASSERT_FLOAT_EQ(out[2 * i], static_cast<float>(element + 1)) << i;
    }
    EXPECT_EQ(v.sample, &sample);
    EXPECT_EQ(v.positionInt, 100u + (400 - 150) % 50);
}

// Stepping from element 149 by 1.0 lands on the loop end, 150 × 2^32. Mirroring that one unit
// inside gives element 149 with fraction 0xFFFFFFFF, going backward. At the start, a position one
// step below 100 mirrors to element 100 with fraction 1, going forward.
TEST_F(MixerTest, PingPongLoopMirrorsOneUnitInsideAtBothEnds) {
    const Sample sample = xm::loadedSample(ramp(200), LoopPingPong, 100, 50);
    Voice& v = settled(0);
    setVoiceFrequency(pool, v, 32000);
    startVoice(pool, 0, &sample);
    std::vector<float> out = mix(150);
    EXPECT_FLOAT_EQ(out[2 * 149], 150.0f);
    EXPECT_EQ(v.positionInt, 149u);
    EXPECT_EQ(v.positionFrac, 0xFFFFFFFFu);
    EXPECT_EQ(v.direction, backwardDirection);
    out = mix(50);
    // Going back, each frame sits just below the next element up.
    EXPECT_NEAR(out[0], 150.0f, 1e-3);
    for (int k = 1; k < 50; ++k) {
        ASSERT_NEAR(out[2 * k], static_cast<float>(151 - k), 1e-3) << k;
    }
    EXPECT_EQ(v.positionInt, 100u);
    EXPECT_EQ(v.positionFrac, 1u);
    EXPECT_EQ(v.direction, forwardDirection);
    out = mix(3);
    EXPECT_NEAR(out[0], 101.0f, 1e-3);
    EXPECT_NEAR(out[2], 102.0f, 1e-3);
}

// At 22.05 elements per frame over a one-element loop at element 3, both modes must keep the voice
// playing and leave it at element 3.
TEST_F(MixerTest, LongStepsOverShortLoopsStayInsideTheData) {
    const std::uint8_t modes[] = {LoopForward, LoopPingPong};
    for (std::uint8_t mode : modes) {
        const Sample sample = xm::loadedSample(ramp(8), mode, 3, 1);
        Voice& v = settled(0);
        setVoiceFrequency(pool, v, 705600);
        startVoice(pool, 0, &sample);
        mix(640);
        EXPECT_EQ(v.sample, &sample);
        EXPECT_EQ(v.positionInt, 3u) << int{mode};
    }
}

// emptySample has no data, so the voice is dropped on the first frame and nothing is added.
TEST_F(MixerTest, EmptySampleStopsWithoutReadingData) {
    Voice& v = settled(0);
    setVoiceFrequency(pool, v, 8363);
    startVoice(pool, 0, &emptySample);
    const std::vector<float> out = mix(64);
    EXPECT_EQ(v.sample, nullptr);
    EXPECT_EQ(out[0], 0.0f);
}

// Zero and negative frame counts must leave both the buffer and the voice untouched.
TEST_F(MixerTest, NoFramesDoNothing) {
    const Sample sample = xm::loadedSample(ramp(100), LoopNone, 0, 0);
    Voice& v = settled(0);
    setVoiceFrequency(pool, v, 32000);
    startVoice(pool, 0, &sample);
    float frame[2] = {5.0f, 5.0f};
    mixVoices(frame, pool, 0);
    mixVoices(frame, pool, -3);
    EXPECT_EQ(frame[0], 5.0f);
    EXPECT_EQ(v.positionInt, 0u);
}

TEST_F(MixerTest, InterpolatesWithTheLowestFractionBitDropped) {
    // Two elements and a sliver per frame, so every frame lands on an even element: 0 with 2^14
    // after it, where a weight of m x 2^-31 gives exactly m x 2^-17. The step's fraction is odd,
    // so every position after the first carries the lowest bit: the weight ignores it and the
    // next frame clears it before stepping.
    std::vector<std::int16_t> pcm(28);
    // Even elements hold 0 and odd ones 2^14, so every frame interpolates between 0 and 16384.
    for (std::size_t i = 1; i < pcm.size(); i += 2) {
        pcm[i] = 16384;
    }
    const Sample sample = xm::loadedSample(pcm, LoopNone, 0, 0);
    Voice& v = settled(0);
    // 64001 / 32000 gives a step of 2 plus a fraction of 134217, which is odd.
    setVoiceFrequency(pool, v, 64001);
    ASSERT_EQ(v.stepInt, 2u);
    ASSERT_EQ(v.stepFrac, 134217u);
    startVoice(pool, 0, &sample);
    v.positionFrac = 3;
    const std::vector<float> out = mix(13);
    // Fractions 3, then 134216 more each frame (the step less the cleared bit): m = 1 + 67108 k.
    for (int k = 0; k < 13; ++k) {
        EXPECT_EQ(out[2 * k], std::ldexp(static_cast<float>(1 + 67108 * k), -17)) << "frame " << k;
    }
    // Thirteen frames of two whole elements each move the voice from element 0 to 26.
    EXPECT_EQ(v.positionInt, 26u);
    EXPECT_EQ(v.positionFrac, 3u + 13u * 134216u);
}

TEST_F(MixerTest, PositionsAreTheSameWithAndWithoutARampForOddSteps) {
    // 8363 Hz gives an odd fraction, so the dropped lowest bit matters on every frame.
    const Sample sample = xm::loadedSample(ramp(5000), LoopPingPong, 0, 5000);
    for (std::int32_t direction : {forwardDirection, backwardDirection}) {
        Voice& steady = settled(0);
        Voice& ramping = voice(1);
        // This voice ramps from 0 to 255 over 92 frames and is still ramping after 77, so it is
        // stepped by the ramping path.
        ramping.leftLevel = 255;
        ramping.currentLeft = 0;
        for (Voice* v : {&steady, &ramping}) {
            setVoiceFrequency(pool, *v, 8363);
            startVoice(pool, indexOf(v), &sample);
            v->positionInt = 2500;
            v->positionFrac = 12345;
            v->direction = direction;
        }
        mix(77);
        EXPECT_EQ(steady.positionInt, ramping.positionInt) << direction;
        EXPECT_EQ(steady.positionFrac, ramping.positionFrac) << direction;
        EXPECT_GT(ramping.rampFramesLeft, 0);
    }
}

// A sample of constant 1000 looped over its whole length, so the output shows the gain alone.
// rampingVoice starts from 0 and ramps to 63 on both sides at a step of 1.0.
class RampTest : public MixerTest {
  protected:
    Sample constant = xm::loadedSample(std::vector<std::int16_t>(10000, 1000), LoopForward, 0, 10000);

    Voice& rampingVoice() {
        Voice& v = voice(0);
        v.currentLeft = v.currentRight = 0;
        v.leftLevel = v.rightLevel = 63;
        setVoiceFrequency(pool, v, 32000);
        startVoice(pool, 0, &constant);
        return v;
    }
};

// Frame k carries 1000 × k × (63 / 255) / 92. From frame 92 on, it is exactly 1000 × 63 / 255.
TEST_F(RampTest, ReachesTheTargetsAfterRampFrames) {
    ASSERT_EQ(pool.rampFrames, 92);
    Voice& v = rampingVoice();
    const std::vector<float> out = mix(100);
    EXPECT_EQ(out[0], 0.0f); // the first frame is mixed at the starting level
    const float step = 63.0f / 255.0f / 92.0f;
    EXPECT_NEAR(out[2 * 46], 1000.0f * 46 * step, 0.05f);
    EXPECT_NEAR(out[2 * 91], 1000.0f * 91 * step, 0.05f);
    EXPECT_FLOAT_EQ(out[2 * 92], 1000.0f * 63.0f / 255.0f);
    EXPECT_FLOAT_EQ(out[2 * 99 + 1], 1000.0f * 63.0f / 255.0f);
    EXPECT_EQ(v.currentLeft, 63);
    EXPECT_EQ(v.currentRight, 63);
    EXPECT_EQ(v.rampFramesLeft, 0);
}

TEST_F(RampTest, SplitRampGoesOnFromTheRoundedLevel) {
    Voice& v = rampingVoice();
    mix(30);
    EXPECT_EQ(v.currentLeft, 21); // 30 x 63 / 92 = 20.5
    EXPECT_EQ(v.rampFramesLeft, 62);
    // The rest of the ramp runs from the rounded 21 up to 63 in the remaining 62 frames.
    mix(62);
    EXPECT_EQ(v.currentLeft, 63);
    EXPECT_EQ(v.rampFramesLeft, 0);
}

TEST_F(RampTest, RemainingDifferenceIsClosedByOneMoreRamp) {
    Voice& v = rampingVoice();
    // Segments of 3 frames each round 2.05 levels down to 2.
    for (int i = 0; i < 30; ++i) {
        mix(3);
    }
    // Thirty calls of 3 frames plus 2 make up the 92 ramp frames, yet the level stops at 61. The
    // next call then sees 61 against the target of 63, starts a new 92-frame ramp and uses one
    // frame of it.
    mix(2);
    EXPECT_EQ(v.rampFramesLeft, 0);
    EXPECT_EQ(v.currentLeft, 61);
    mix(1);
    EXPECT_EQ(v.rampFramesLeft, 91);
    mix(91);
    EXPECT_EQ(v.currentLeft, 63);
}

TEST_F(RampTest, NewTargetsStartANewFullRampFromTheLevelReached) {
    Voice& v = rampingVoice();
    mix(40);
    EXPECT_EQ(v.currentLeft, 27); // 40 x 63 / 92 = 27.4
    // New targets in the middle of a ramp: the next call restarts a full 92-frame ramp from 27
    // down to 20, and its first frame uses one.
    v.leftLevel = v.rightLevel = 20;
    mix(1);
    EXPECT_EQ(v.rampFramesLeft, 91);
    EXPECT_EQ(v.rampTargetLeft, 20);
    mix(91);
    EXPECT_EQ(v.currentLeft, 20);
    EXPECT_EQ(v.currentRight, 20);
}

// The loop covers elements 10–39. Voice b is mixed in calls that end exactly at the wraps (40
// frames, then every 30). The floats and ramp state must match voice a's single call of 100
// frames.
TEST_F(RampTest, LoopBoundaryInsideARampSplitsItLikeTwoCalls) {
    const Sample shortLoop = xm::loadedSample(ramp(40), LoopForward, 10, 30);
    Voice& a = voice(0);
    Voice& b = voice(1);
    for (Voice* v : {&a, &b}) {
        v->currentLeft = v->currentRight = 0;
        v->leftLevel = v->rightLevel = 200;
        setVoiceFrequency(pool, *v, 32000);
    }
    startVoice(pool, 0, &shortLoop);
    std::vector<float> whole(2 * 100, 0.0f);
    mixVoices(whole.data(), pool, 100);
    stopVoice(pool, 0);
    startVoice(pool, 1, &shortLoop);
    std::vector<float> split(2 * 100, 0.0f);
    mixVoices(split.data(), pool, 40); // the first boundary
    // An offset of 80 floats is frame 40, and 140 is frame 70.
    mixVoices(split.data() + 80, pool, 30);
    mixVoices(split.data() + 140, pool, 30);
    EXPECT_EQ(whole, split);
    EXPECT_EQ(a.currentLeft, b.currentLeft);
    EXPECT_EQ(a.rampFramesLeft, b.rampFramesLeft);
}

TEST_F(MixerTest, TwoFullScaleVoicesAddUpAndTheConversionClips) {
    const Sample loud = xm::loadedSample(std::vector<std::int16_t>(64, 32767), LoopForward, 0, 64);
    for (int i = 0; i < 2; ++i) {
        Voice& v = voice(i);
        v.leftLevel = v.rightLevel = v.currentLeft = v.currentRight = 255;
        setVoiceFrequency(pool, v, 32000);
        startVoice(pool, i, &loud);
    }
    // 32767 at gain 1 from each voice sums to 65534 in float, so the mixer does not bound its
    // sums.
    const std::vector<float> out = mix(4);
    EXPECT_FLOAT_EQ(out[0], 65534.0f);
    std::int16_t pcm[8];
    // Four stereo frames fill eight int16 values; both the first and the last come out at 32767.
    convertBlock(pcm, out.data(), 4);
    EXPECT_EQ(pcm[0], 32767);
    EXPECT_EQ(pcm[7], 32767);
}

TEST_F(MixerTest, VoicesAreMixedInListOrderIntoTheSameFrames) {
    const Sample a = xm::loadedSample(std::vector<std::int16_t>(64, 100), LoopForward, 0, 64);
    const Sample b = xm::loadedSample(std::vector<std::int16_t>(64, 7), LoopForward, 0, 64);
    settled(3);
    settled(200);
    setVoiceFrequency(pool, voice(3), 32000);
    setVoiceFrequency(pool, voice(200), 32000);
    startVoice(pool, 3, &a);
    startVoice(pool, 200, &b);
    const std::vector<float> out = mix(2);
    // Voices 3 and 200 add 100 and 7 into the same frames.
    EXPECT_FLOAT_EQ(out[0], 107.0f);
    EXPECT_FLOAT_EQ(out[2], 107.0f);
}

struct SteadyCase {
    std::int32_t hertz;
    std::int32_t direction;
    std::uint32_t positionFrac;
    std::int32_t frames;
};

// Starting gains and the amounts added to them after each frame; the step amounts are 0 for a
// settled voice.
struct Levels {
    float left;
    float right;
    float leftStep = 0.0f;
    float rightStep = 0.0f;
};

// The frame-by-frame rule for a run that meets no loop boundary, written out plainly.
std::vector<float> runReference(const Sample& sample, const SteadyCase& c, std::uint64_t start,
                                std::uint64_t step, Levels levels, const std::vector<float>& before) {
    // Positions are 32.32 values. The interpolation weight takes the fraction's top 31 bits over
    // 2^31, and the lowest bit is cleared before each step. No loop is handled, so callers keep
    // the run clear of the sample's edges.
    std::vector<float> out = before;
    std::uint64_t p = start;
    float& left = levels.left;
    float& right = levels.right;
    for (std::int32_t k = 0; k < c.frames; ++k) {
        const auto i = static_cast<std::uint32_t>(p >> 32);
        const float w = static_cast<float>(static_cast<std::uint32_t>(p) >> 1) * (1.0f / 2147483648.0f);
        const float a = sample.data[i];
        const float b = sample.data[i + 1];
        const float s = a + w * (b - a);
        out[2 * static_cast<std::size_t>(k)] += s * left;
        out[2 * static_cast<std::size_t>(k) + 1] += s * right;
        left += levels.leftStep;
        right += levels.rightStep;
        const std::uint64_t even = p & ~std::uint64_t{1};
        p = c.direction == backwardDirection ? even - step : even + step;
    }
    return out;
}

// Elements of both signs and full range, so both halves of every neighbouring pair matter.
Sample mixedSignSample() {
    // i × 7919 mod 65536, less 32768, spreads values across the whole int16 range.
    std::vector<std::int16_t> pcm(6000);
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        pcm[i] = static_cast<std::int16_t>((i * 7919 % 65536) - 32768);
    }
    return xm::loadedSample(pcm, LoopForward, 0, 6000);
}

// The farthest run, 705600 Hz for 121 frames, moves about 22.05 × 121 ≈ 2668 elements. From
// element 3000 in a 6000-element sample, that stays inside the data in both directions.
const SteadyCase runCases[] = {
    {8363, forwardDirection, 12345, 1},
    {8363, forwardDirection, 12345, 2},
    {8363, forwardDirection, 1, 5},
    {8363, backwardDirection, 99, 6},
    {8363, backwardDirection, 3, 7},
    {33333, forwardDirection, 0, 9},
    {33333, backwardDirection, 7, 13},
    {32000, forwardDirection, 0, 17},
    {44100, forwardDirection, 5, 640},
    {705600, forwardDirection, 11, 120},
    {705600, backwardDirection, 11, 121},
    {100, backwardDirection, 0, 333},
    {12345, backwardDirection, 0xFFFFFFFFu, 641},
};

// Places voice 0 at element 3000 with the case's fraction and direction, mixes the case's frames
// into a buffer that already holds values, and compares with the frame-by-frame rule.
void expectRunMatchesTheRule(VoicePool& pool, Voice& v, const Sample& sample, const SteadyCase& c) {
    setVoiceFrequency(pool, v, c.hertz);
    startVoice(pool, 0, &sample);
    v.positionInt = 3000;
    v.positionFrac = c.positionFrac;
    v.direction = c.direction;
    // The first frame is mixed at the current levels, so the rule starts from these.
    const float left = v.currentLeft / 255.0f;
    const float right = v.currentRight / 255.0f;
    const std::uint64_t start = std::uint64_t{3000} << 32 | c.positionFrac;
    const std::uint64_t step = std::uint64_t{v.stepInt} << 32 | v.stepFrac;
    std::vector<float> out(2 * static_cast<std::size_t>(c.frames));
    for (std::size_t i = 0; i < out.size(); ++i) {
        // The buffer is pre-filled with values from −2 to 2, so a mixer that overwrote instead of
        // adding would fail.
        out[i] = static_cast<float>(i % 5) - 2.0f;
    }
    const std::vector<float> before = out;
    mixVoices(out.data(), pool, c.frames);
    // The ramp's steps are the voice's own, as it stored them for this run.
    const Levels levels{left, right, v.rampStepLeft, v.rampStepRight};
    const std::vector<float> expected = runReference(sample, c, start, step, levels, before);
    // Every kernel does the rule's float operations in the rule's order: the sums are identical.
    for (std::size_t i = 0; i < out.size(); ++i) {
        ASSERT_EQ(out[i], expected[i])
            << c.hertz << " Hz, direction " << c.direction << ", frame " << i / 2 << " of " << c.frames;
    }
}

TEST_F(MixerTest, SteadyRunsAddWhatTheFrameByFrameRuleGives) {
    const Sample sample = mixedSignSample();
    for (const SteadyCase& c : runCases) {
        Voice& v = voice(0);
        // Current levels equal the targets with no frames left, so no ramp starts and the rule's
        // gains never change.
        v.leftLevel = v.currentLeft = 200;
        v.rightLevel = v.currentRight = 55;
        v.rampFramesLeft = 0;
        expectRunMatchesTheRule(pool, v, sample, c);
    }
}

TEST_F(MixerTest, RampRunsAddWhatTheFrameByFrameRuleGives) {
    const Sample sample = mixedSignSample();
    for (const SteadyCase& c : runCases) {
        if (c.frames > pool.rampFrames) {
            continue; // a longer run ends its ramp on the way
        }
        Voice& v = voice(0);
        // Current levels unlike the targets, so the mix starts a ramp whose per-frame steps the
        // rule then reads from the voice.
        v.currentLeft = 10;
        v.leftLevel = 250;
        v.currentRight = 200;
        v.rightLevel = 3;
        v.rampFramesLeft = 0;
        expectRunMatchesTheRule(pool, v, sample, c);
    }
}

// A voice followed frame by frame the plain way: mix at the position, clear its lowest bit,
// step, and apply the loop rule as soon as a step reaches the boundary (the loop end going
// forward, below the loop start going back).
struct FrameByFrameVoice {
    const Sample& sample;
    // position and step are 32.32 values; a stopped voice adds nothing more.
    std::uint64_t position;
    std::uint64_t step;
    std::int32_t direction;
    float level;
    bool stopped = false;

    // Adds `frames` frames into out; every frame must read inside the loop, at most its guard.
    void play(float* out, std::int32_t frames) {
        const std::uint64_t start = std::uint64_t{sample.loopStart} << 32;
        const std::uint64_t end = (std::uint64_t{sample.loopStart} + sample.loopLength) << 32;
        for (std::int32_t k = 0; k < frames && !stopped; ++k) {
            const auto i = static_cast<std::uint32_t>(position >> 32);
            ASSERT_LT(i, sample.loopStart + sample.loopLength) << "frame " << k << " reads past the loop";
            const float w =
                static_cast<float>(static_cast<std::uint32_t>(position) >> 1) * (1.0f / 2147483648.0f);
            const float a = sample.data[i];
            const float b = sample.data[i + 1];
            const float s = a + w * (b - a);
            out[2 * k] += s * level;
            out[2 * k + 1] += s * level;
            const std::uint64_t even = position & ~std::uint64_t{1};
            const bool backward = direction == backwardDirection;
            // The distance from the cleared position to the boundary is compared with the step.
            // Going forward, landing exactly on the end counts as reaching it; going backward,
            // landing exactly on the start does not.
            const bool reached = backward ? even - start < step : end - even <= step;
            position = backward ? even - step : even + step; // may wrap below 0: mirrored next
            if (reached) {
                applyLoopRule();
            }
        }
    }

    // Forward loops subtract whole loop lengths until the position is below the end. Ping-pong
    // mirrors one unit inside the edge it crossed, again and again while still outside, since one
    // long step can cross a short loop several times. With no loop the voice stops at position 0.
    void applyLoopRule() {
        const std::uint64_t start = std::uint64_t{sample.loopStart} << 32;
        const std::uint64_t end = (std::uint64_t{sample.loopStart} + sample.loopLength) << 32;
        if (sample.loopMode == LoopForward) {
            while (position >= end) {
                position -= std::uint64_t{sample.loopLength} << 32;
            }
        } else if (sample.loopMode == LoopPingPong) {
            do {
                if (direction == backwardDirection) {
                    position = 2 * start - position - 1;
                    direction = forwardDirection;
                } else {
                    position = 2 * end - position - 1;
                    direction = backwardDirection;
                }
            } while (position < start || position >= end);
        } else {
            stopped = true;
            position = 0;
        }
    }
};

struct LoopCase {
    const char* name;
    std::uint8_t mode;
    std::uint32_t loopStart;
    std::uint32_t loopLength;
    std::int32_t hertz;
    std::uint32_t startInt;
    std::uint32_t startFrac;
    std::int32_t direction;
};

TEST_F(MixerTest, LoopBoundariesAreCrossedWhereTheFrameByFrameRuleCrossesThem) {
    const LoopCase cases[] = {
        {"forward, odd fraction", LoopForward, 100, 37, 8363, 100, 12345, forwardDirection},
        {"forward, just over one element", LoopForward, 100, 37, 32001, 130, 0xFFFFFFFFu, forwardDirection},
        {"forward, 2.43 elements", LoopForward, 100, 37, 77777, 136, 3, forwardDirection},
        {"forward, long steps over a short loop", LoopForward, 100, 5, 705599, 101, 1, forwardDirection},
        {"forward, one-element loop", LoopForward, 100, 1, 44101, 100, 7, forwardDirection},
        {"forward from the start", LoopForward, 0, 64, 33333, 0, 0, forwardDirection},
        {"ping-pong, odd fraction", LoopPingPong, 100, 37, 8363, 100, 12345, forwardDirection},
        {"ping-pong, odd fraction going back", LoopPingPong, 100, 37, 8363, 101, 99, backwardDirection},
        {"ping-pong, just over one element", LoopPingPong, 100, 37, 32001, 136, 0xFFFFFFFFu,
         forwardDirection},
        {"ping-pong below element 0", LoopPingPong, 0, 23, 33333, 1, 5, backwardDirection},
        {"ping-pong, 2.43 elements from 0", LoopPingPong, 0, 23, 77777, 20, 1, forwardDirection},
        {"ping-pong, long steps over a short loop", LoopPingPong, 100, 3, 705599, 101, 1, forwardDirection},
        {"ping-pong, one-element loop", LoopPingPong, 100, 1, 44101, 100, 7, backwardDirection},
        {"no loop, odd fraction", LoopNone, 0, 0, 8363, 250, 0xFFFFFFFFu, forwardDirection},
    };
    // Call sizes from 1 to 999 frames, so boundaries fall at the start, middle and end of calls.
    const std::int32_t calls[] = {1, 7, 64, 3, 640, 5, 999, 2};
    std::vector<std::int16_t> pcm(300);
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        pcm[i] = static_cast<std::int16_t>((i * 7919 % 65536) - 32768);
    }
    for (const LoopCase& c : cases) {
        const Sample sample = xm::loadedSample(pcm, c.mode, c.loopStart, c.loopLength);
        Voice& v = voice(0);
        v.leftLevel = v.currentLeft = v.rightLevel = v.currentRight = 200;
        v.rampFramesLeft = 0;
        setVoiceFrequency(pool, v, c.hertz);
        startVoice(pool, 0, &sample);
        v.positionInt = c.startInt;
        v.positionFrac = c.startFrac;
        v.direction = c.direction;
        FrameByFrameVoice rule{sample, std::uint64_t{c.startInt} << 32 | c.startFrac,
                               std::uint64_t{v.stepInt} << 32 | v.stepFrac, c.direction, 200.0f / 255.0f};
        std::int32_t played = 0;
        for (std::int32_t frames : calls) {
            std::vector<float> out(2 * static_cast<std::size_t>(frames), 0.0f);
            std::vector<float> expected = out;
            mixVoices(out.data(), pool, frames);
            rule.play(expected.data(), frames);
            // An ASSERT inside play returns only from play, so its fatal failure is picked up here
            // and named with the case.
            if (HasFatalFailure()) {
                FAIL() << c.name << ", in the call starting at frame " << played;
            }
            for (std::int32_t k = 0; k < frames; ++k) {
                ASSERT_EQ(out[2 * static_cast<std::size_t>(k)], expected[2 * static_cast<std::size_t>(k)])
                    << c.name << ", frame " << played + k;
            }
            played += frames;
            // The voice's two halves are joined into one 32.32 value to compare with the rule's.
            const std::uint64_t position = std::uint64_t{v.positionInt} << 32 | v.positionFrac;
            ASSERT_EQ(position, rule.position) << c.name << ", after frame " << played;
            // When the rule has stopped, the voice must have dropped its sample, and the other way
            // round.
            ASSERT_EQ(v.sample == nullptr, rule.stopped) << c.name << ", after frame " << played;
            if (!rule.stopped) {
                ASSERT_EQ(v.direction, rule.direction) << c.name << ", after frame " << played;
            }
        }
        stopVoice(pool, 0);
    }
}

TEST_F(MixerTest, CrossingsWithinAFewUnitsOfAWholeNumberOfStepsFromTheBoundary) {
    // Clearing the lowest bit moves an odd position one unit back before each step, so the frame
    // that reaches the boundary can differ from the one that the distance over the step gives;
    // starting a few units either side of k steps from the boundary shows every such case.
    std::vector<std::int16_t> pcm(300);
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        pcm[i] = static_cast<std::int16_t>((i * 7919 % 65536) - 32768);
    }
    struct Way {
        std::uint8_t mode;
        std::int32_t direction;
    };
    const Way ways[] = {
        {LoopForward, forwardDirection}, {LoopPingPong, forwardDirection}, {LoopPingPong, backwardDirection}};
    for (const Way& way : ways) {
        const Sample sample = xm::loadedSample(pcm, way.mode, 100, 37);
        const std::uint64_t start = std::uint64_t{100} << 32;
        const std::uint64_t end = std::uint64_t{137} << 32;
        for (std::int32_t hertz : {8363, 32001, 44100, 77777}) {
            for (std::uint64_t k = 1; k <= 5; ++k) {
                for (std::int64_t units = -5; units <= 5; ++units) {
                    Voice& v = voice(0);
                    v.leftLevel = v.currentLeft = v.rightLevel = v.currentRight = 255;
                    v.rampFramesLeft = 0;
                    setVoiceFrequency(pool, v, hertz);
                    startVoice(pool, 0, &sample);
                    const std::uint64_t step = std::uint64_t{v.stepInt} << 32 | v.stepFrac;
                    // The start lies k whole steps, give or take up to 5 units, from the loop end
                    // going forward or from the loop start going backward. The 60 frames then
                    // cross the boundary at least once.
                    const std::uint64_t distance = k * step + static_cast<std::uint64_t>(units);
                    const std::uint64_t position =
                        way.direction == forwardDirection ? end - distance : start + distance;
                    v.positionInt = static_cast<std::uint32_t>(position >> 32);
                    v.positionFrac = static_cast<std::uint32_t>(position);
                    v.direction = way.direction;
                    FrameByFrameVoice rule{sample, position, step, way.direction, 1.0f};
                    std::vector<float> out(2 * 60, 0.0f);
                    std::vector<float> expected = out;
                    mixVoices(out.data(), pool, 60);
                    rule.play(expected.data(), 60);
                    const std::string name = "mode " + std::to_string(way.mode) + ", direction " +
                                             std::to_string(way.direction) + ", " + std::to_string(hertz) +
                                             " Hz, " + std::to_string(k) + " steps " + std::to_string(units) +
                                             " units from the boundary";
                    ASSERT_FALSE(HasFatalFailure()) << name;
                    ASSERT_EQ(out, expected) << name;
                    ASSERT_EQ(std::uint64_t{v.positionInt} << 32 | v.positionFrac, rule.position) << name;
                    ASSERT_EQ(v.direction, rule.direction) << name;
                }
            }
        }
    }
}

struct SilentCase {
    std::uint8_t mode;
    std::int32_t hertz;
};

// A voice at level 0 must move, loop, mirror and stop exactly as an audible one does. At 44100 Hz
// the looping-free sample ends within these calls, so the stop is compared too.
TEST_F(MixerTest, SilentVoiceMovesOnAsAnAudibleOneDoes) {
    const SilentCase cases[] = {
        {LoopNone, 8363},     {LoopNone, 44100},     {LoopForward, 8363},    {LoopForward, 705600},
        {LoopPingPong, 8363}, {LoopPingPong, 33333}, {LoopPingPong, 705600},
    };
    for (const SilentCase& c : cases) {
        const Sample sample = xm::loadedSample(ramp(3000), c.mode, 1000, 700);
        Voice& audible = settled(0);
        Voice& silent = voice(1);
        silent.leftLevel = silent.currentLeft = silent.rightLevel = silent.currentRight = 0;
        silent.rampFramesLeft = 0;
        for (Voice* v : {&audible, &silent}) {
            setVoiceFrequency(pool, *v, c.hertz);
            v->startOffset = 101;
            startVoice(pool, indexOf(v), &sample);
        }
        for (std::int32_t frames : {1, 2, 3, 640, 577, 5000, 6}) {
            mix(frames);
            ASSERT_EQ(silent.sample, audible.sample) << int{c.mode} << " " << c.hertz;
            ASSERT_EQ(silent.positionInt, audible.positionInt) << int{c.mode} << " " << c.hertz;
            ASSERT_EQ(silent.positionFrac, audible.positionFrac) << int{c.mode} << " " << c.hertz;
            ASSERT_EQ(silent.direction, audible.direction) << int{c.mode} << " " << c.hertz;
        }
    }
}

TEST_F(MixerTest, EverySoundingVoiceIsMixedWhateverItsIndex) {
    // Indices at both ends of the pool and on either side of every multiple of 64.
    const std::int32_t indices[] = {0, 1, 63, 64, 127, 128, 191, 192, 254, 255};
    std::vector<Sample> samples;
    for (std::int32_t i = 0; i < 10; ++i) {
        const auto value = static_cast<std::int16_t>(1 << i);
        samples.push_back(xm::loadedSample(std::vector<std::int16_t>(64, value), LoopNone, 0, 0));
    }
    for (std::size_t k = 0; k < samples.size(); ++k) {
        settled(indices[k]);
        setVoiceFrequency(pool, voice(indices[k]), 32000);
        startVoice(pool, indices[k], &samples[k]);
    }
    // Voice k plays 2^k, so the sum of 1023 shows that each of the ten voices was added exactly
    // once. Stopping voices 63 and 255 removes 4 and 512.
    EXPECT_FLOAT_EQ(mix(1)[0], 1023.0f);
    stopVoice(pool, 63);
    stopVoice(pool, 255);
    EXPECT_FLOAT_EQ(mix(1)[0], 1023.0f - 4.0f - 512.0f);
    // The samples end after 64 frames and their voices fall silent; a new start sounds again.
    mix(100);
    EXPECT_FLOAT_EQ(mix(1)[0], 0.0f);
    // Voice 128 had dropped its sample at the end of the data; a new start plays element 0 again,
    // which is 32.
    startVoice(pool, 128, &samples[5]);
    EXPECT_FLOAT_EQ(mix(1)[0], 32.0f);
    // A new pool starts with every voice idle.
    pool = makeVoicePool(voiceCount, 32000);
    EXPECT_FLOAT_EQ(mix(1)[0], 0.0f);
}

} // namespace
