// Tests of a player's sound options and float output: interpolation against the formulas on small
// samples, stereo separation, tempo and pitch, and the float render's relation to the 16-bit one.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "music/module/module.h"
#include "music/module/xm_loader.h"
#include "music/player/mixer.h"
#include "music/player/player.h"
#include "music/player/voice.h"
#include "tarnwick/xm.h"
#include "tests/support/xm_builder.h"

namespace {

// Element k of the sample as playback reaches it, written from the rule rather than from the mixer:
// zero before the start and after an unlooped end; past a loop's end the loop again (forward) or the
// loop backwards (ping-pong).
double reached(const std::vector<std::int16_t>& pcm, std::uint8_t mode, std::int64_t start,
               std::int64_t length, std::int64_t k) {
    const std::int64_t end = mode == LoopNone ? static_cast<std::int64_t>(pcm.size()) : start + length;
    if (k < 0 || (mode == LoopNone && k >= end)) return 0.0;
    if (k < end) return pcm[static_cast<std::size_t>(k)];
    const std::int64_t past = k - end;
    if (mode == LoopForward) return pcm[static_cast<std::size_t>(start + past % length)];
    return pcm[static_cast<std::size_t>(std::max(end - 1 - past % length, start))];
}

double catmullRom(double a, double b, double c, double d, double t) {
    return b + 0.5 * t * (c - a + t * (2 * a - 5 * b + 4 * c - d + t * (3 * (b - c) + d - a)));
}

struct InterpolationCase {
    const char* name;
    std::vector<std::int16_t> pcm;
    std::uint8_t mode;
    std::uint32_t loopStart;
    std::uint32_t loopLength;
    std::int32_t frames;
};

void PrintTo(const InterpolationCase& c, std::ostream* os) {
    *os << c.name;
}

// Positions a voice stepping a quarter element per frame passes through, in the mixer's loop rules: a
// forward loop wraps, a ping-pong loop mirrors just inside the end it reached, an unlooped sample stops.
std::vector<double> quarterStepPositions(const InterpolationCase& c) {
    const double start = c.mode == LoopNone ? 0 : c.loopStart;
    const double end = c.mode == LoopNone ? static_cast<double>(c.pcm.size()) : start + c.loopLength;
    constexpr double justInside = 1e-9;
    std::vector<double> positions;
    double x = 0;
    bool backward = false;
    for (std::int32_t f = 0; f < c.frames; ++f) {
        positions.push_back(x);
        x += backward ? -0.25 : 0.25;
        if (!backward && x >= end) {
            if (c.mode == LoopNone) break;
            if (c.mode == LoopForward) {
                x = start + std::fmod(x - start, end - start);
            } else {
                x = 2 * end - x - justInside;
                backward = true;
            }
        } else if (backward && x < start) {
            x = 2 * start - x - justInside;
            backward = false;
        }
    }
    return positions;
}

class InterpolationTest : public ::testing::TestWithParam<InterpolationCase> {};

// Every frame of a full-level voice at a quarter element per frame is the interpolation's formula at
// that position, through the vector path (long runs) and the frame-by-frame path (edges) alike.
TEST_P(InterpolationTest, FramesFollowTheFormulas) {
    const InterpolationCase& c = GetParam();
    const Sample sample = xm::loadedSample(c.pcm, c.mode, c.loopStart, c.loopLength);
    const std::vector<double> positions = quarterStepPositions(c);
    for (const Interpolation mode : {Interpolation::Nearest, Interpolation::Linear, Interpolation::Cubic}) {
        VoicePool pool = makeVoicePool(1, 32000);
        pool.interpolation = mode;
        ASSERT_EQ(startVoice(pool, 0, &sample), 0);
        Voice& voice = pool.voices[0];
        voice.stepInt = 0;
        voice.stepFrac = 1u << 30; // a quarter element
        voice.leftLevel = voice.currentLeft = 255;
        voice.rightLevel = voice.currentRight = 255;
        voice.rampFramesLeft = 0;
        std::vector<float> out(2 * static_cast<std::size_t>(c.frames), 0.0f);
        mixVoices(out.data(), pool, c.frames);
        for (std::size_t f = 0; f < out.size() / 2; ++f) {
            double expected = 0.0;
            if (f < positions.size()) {
                const double x = positions[f];
                const auto i = static_cast<std::int64_t>(std::floor(x));
                const double t = x - static_cast<double>(i);
                const auto at = [&](std::int64_t k) {
                    return reached(c.pcm, c.mode, c.loopStart, c.loopLength, k);
                };
                switch (mode) {
                case Interpolation::Nearest: {
                    // A position a hair from a whole element (after a ping-pong turn) may fall either side.
                    const auto nearest = static_cast<std::int64_t>(std::lround(x));
                    const bool onEdge = std::abs(x - static_cast<double>(nearest)) < 1e-6;
                    expected =
                        onEdge && out[2 * f] == at(nearest - 1) ? at(nearest - 1) : at(onEdge ? nearest : i);
                    break;
                }
                case Interpolation::Linear:
                    // The mixer's linear guard after an unlooped end repeats the first element.
                    expected =
                        at(i) + t * ((c.mode == LoopNone && i + 1 == static_cast<std::int64_t>(c.pcm.size())
                                          ? c.pcm[0]
                                          : at(i + 1)) -
                                     at(i));
                    break;
                case Interpolation::Cubic:
                    expected = catmullRom(at(i - 1), at(i), at(i + 1), at(i + 2), t);
                    break;
                }
            }
            ASSERT_NEAR(out[2 * f], expected, 0.02)
                << c.name << ", mode " << static_cast<int>(mode) << ", frame " << f;
            ASSERT_EQ(out[2 * f], out[2 * f + 1]) << c.name << ", frame " << f;
        }
    }
}

std::vector<std::int16_t> wave(std::size_t length) {
    std::vector<std::int16_t> pcm(length);
    for (std::size_t k = 0; k < length; ++k) {
        pcm[k] = static_cast<std::int16_t>(
            std::lround(9000.0 * std::sin(0.9 * static_cast<double>(k)) + 500.0 * k));
    }
    return pcm;
}

INSTANTIATE_TEST_SUITE_P(
    SmallSamples, InterpolationTest,
    ::testing::Values(InterpolationCase{"forward loop wraps", wave(12), LoopForward, 4, 8, 120},
                      InterpolationCase{"ping-pong turns at both ends", wave(10), LoopPingPong, 3, 5, 150},
                      InterpolationCase{"unlooped end", wave(9), LoopNone, 0, 0, 60},
                      InterpolationCase{"one-frame sample", {12000}, LoopNone, 0, 0, 12},
                      InterpolationCase{"one-frame forward loop", {-7000}, LoopForward, 0, 1, 40},
                      InterpolationCase{"two-frame ping-pong", {3000, -3000}, LoopPingPong, 0, 2, 40}),
    [](const ::testing::TestParamInfo<InterpolationCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

// The pitch factor doubles the step of every frequency that stays inside the clamp after doubling.
TEST(PitchFactor, AnOctaveUpDoublesEveryUnclampedStep) {
    VoicePool plain = makeVoicePool(1, 44100);
    VoicePool octave = makeVoicePool(1, 44100);
    octave.pitchFactor = std::exp2(1200 / 1200.0);
    for (const std::int32_t hertz : {100, 4181, 8363, 22050, 44100, 100000, 352800}) {
        Voice doubled;
        Voice reference;
        setVoiceFrequency(octave, doubled, hertz);
        setVoiceFrequency(plain, reference, 2 * hertz);
        EXPECT_EQ(doubled.stepInt, reference.stepInt) << hertz;
        EXPECT_EQ(doubled.stepFrac, reference.stepFrac) << hertz;
        EXPECT_EQ(doubled.frequency, hertz) << "the voice keeps the frequency it was given";
    }
}

std::string corpusPath(const char* name) {
    return std::string(INTRO_CORPUS_DIR) + "/" + name;
}

struct Loaded {
    TxmModule* module = nullptr;
    ~Loaded() { txmFreeModule(module); }
};

struct Played {
    TxmPlayer* player = nullptr;
    ~Played() { txmFreePlayer(player); }
};

// Renders the player's 16-bit frames to its end or `limit` frames.
std::vector<std::int16_t> render16(TxmPlayer* player, std::int64_t limit) {
    std::vector<std::int16_t> out;
    std::vector<std::int16_t> buffer(2 * 1000);
    while (static_cast<std::int64_t>(out.size()) < 2 * limit) {
        const auto want = static_cast<std::int32_t>(std::min<std::int64_t>(1000, limit - out.size() / 2));
        const std::int32_t got = txmRender(player, buffer.data(), want);
        if (got <= 0) break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + 2 * got);
    }
    return out;
}

const char* const soundModule = "vor__mph.xm";

class SoundOptionsCorpus : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(corpusPath(soundModule))) GTEST_SKIP() << "no corpus";
        ASSERT_EQ(txmLoadFile(corpusPath(soundModule).c_str(), &loaded.module, nullptr, 0), TxmOk);
    }
    TxmPlayer* player(Played& played) {
        EXPECT_EQ(txmCreatePlayer(loaded.module, 44100, 1, &played.player), TxmOk);
        return played.player;
    }
    Loaded loaded;
};

TEST_F(SoundOptionsCorpus, StereoSeparationScalesTheSideAndKeepsTheMiddle) {
    Played normal, none, wide;
    txmSetStereoSeparation(player(none), 0);
    txmSetStereoSeparation(player(wide), 200);
    player(normal);
    EXPECT_EQ(txmGetStereoSeparation(wide.player), 200);
    const std::int64_t frames = 44100 * 20;
    const std::vector<std::int16_t> a = render16(normal.player, frames);
    const std::vector<std::int16_t> b = render16(none.player, frames);
    const std::vector<std::int16_t> c = render16(wide.player, frames);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_EQ(a.size(), c.size());
    double side = 0, wideSide = 0;
    for (std::size_t k = 0; k < a.size(); k += 2) {
        ASSERT_EQ(b[k], b[k + 1]) << "frame " << k / 2 << ": separation 0 gives both sides the same sound";
        const int mid = a[k] + a[k + 1];
        ASSERT_NEAR(b[k] + b[k + 1], mid, 2) << "frame " << k / 2;
        if (std::abs(c[k]) < 32767 && std::abs(c[k + 1]) < 32767) {
            ASSERT_NEAR(c[k] + c[k + 1], mid, 2) << "frame " << k / 2;
            ASSERT_NEAR(c[k] - c[k + 1], 2 * (a[k] - a[k + 1]), 3) << "frame " << k / 2;
        }
        side += std::abs(a[k] - a[k + 1]);
        wideSide += std::abs(c[k] - c[k + 1]);
    }
    EXPECT_GT(side, 0) << "the module is in stereo";
    EXPECT_GT(wideSide, 1.9 * side);
}

TEST_F(SoundOptionsCorpus, TempoFactorShortensTheSongAndItsRender) {
    Played normal, fast;
    player(normal);
    ASSERT_EQ(txmSetTempoFactor(player(fast), 2.0), TxmOk);
    EXPECT_EQ(txmGetTempoFactor(fast.player), 2.0);
    std::int64_t length = 0, fastLength = 0, moduleLength = 0;
    ASSERT_EQ(txmGetPlayerLength(normal.player, &length), TxmOk);
    ASSERT_EQ(txmGetPlayerLength(fast.player, &fastLength), TxmOk);
    ASSERT_EQ(txmGetLength(loaded.module, 44100, 1, &moduleLength), TxmOk);
    EXPECT_EQ(length, moduleLength);
    EXPECT_NEAR(static_cast<double>(fastLength), length / 2.0, length * 0.01);
    EXPECT_EQ(static_cast<std::int64_t>(render16(fast.player, length).size() / 2), fastLength);
    for (const double bad : {0.2, 4.5, std::nan("")}) {
        EXPECT_EQ(txmSetTempoFactor(fast.player, bad), TxmErrorArgument) << bad;
    }
}

TEST_F(SoundOptionsCorpus, OptionsOutOfRangeAreRefusedAndUnknownPlayersGetDefaults) {
    Played played;
    TxmPlayer* p = player(played);
    EXPECT_EQ(txmSetStereoSeparation(p, 201), TxmErrorArgument);
    EXPECT_EQ(txmSetStereoSeparation(p, -1), TxmErrorArgument);
    EXPECT_EQ(txmSetPitchCents(p, 1201), TxmErrorArgument);
    EXPECT_EQ(txmSetInterpolation(p, static_cast<TxmInterpolation>(3)), TxmErrorArgument);
    EXPECT_EQ(txmGetInterpolation(p), TxmInterpolationLinear);
    EXPECT_EQ(txmGetStereoSeparation(p), 100);
    EXPECT_EQ(txmGetTempoFactor(p), 1.0);
    EXPECT_EQ(txmGetPitchCents(p), 0);
    ASSERT_EQ(txmSetInterpolation(p, TxmInterpolationCubic), TxmOk);
    EXPECT_EQ(txmGetInterpolation(p), TxmInterpolationCubic);
    auto* unknown = reinterpret_cast<TxmPlayer*>(&played);
    EXPECT_EQ(txmSetPitchCents(unknown, 0), TxmErrorArgument);
    EXPECT_EQ(txmGetStereoSeparation(unknown), 0);
    float frames[4];
    EXPECT_EQ(txmRenderFloat(unknown, frames, 2), TxmErrorArgument);
}

// Options set back to their defaults play the engine's own samples again, and cubic or nearest
// change them.
TEST_F(SoundOptionsCorpus, DefaultsGiveTheEnginesSamples) {
    Played plain, changed, back;
    player(plain);
    txmSetInterpolation(player(changed), TxmInterpolationCubic);
    TxmPlayer* b = player(back);
    txmSetInterpolation(b, TxmInterpolationNearest);
    txmSetPitchCents(b, 700);
    txmSetTempoFactor(b, 1.5);
    txmSetStereoSeparation(b, 50);
    txmSetInterpolation(b, TxmInterpolationLinear);
    txmSetPitchCents(b, 0);
    txmSetTempoFactor(b, 1.0);
    txmSetStereoSeparation(b, 100);
    const std::int64_t frames = 44100 * 5;
    const std::vector<std::int16_t> expected = render16(plain.player, frames);
    EXPECT_EQ(render16(b, frames), expected);
    EXPECT_NE(render16(changed.player, frames), expected);
}

// For every corpus module: lrintf(f x 32768) of each float sample is the 16-bit sample wherever the
// 16-bit render does not clip, and past the clip the float value lies beyond it.
TEST(CorpusFloatOutput, RoundsToTheSixteenBitRender) {
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(INTRO_CORPUS_DIR)) {
        for (const auto& entry : std::filesystem::directory_iterator(INTRO_CORPUS_DIR)) {
            if (entry.path().extension() == ".xm") files.push_back(entry.path());
        }
    }
    if (files.empty()) GTEST_SKIP() << "no corpus";
    std::int64_t samples = 0, clipped = 0;
    for (const auto& path : files) {
        Loaded loaded;
        ASSERT_EQ(txmLoadFile(path.string().c_str(), &loaded.module, nullptr, 0), TxmOk) << path;
        Played a, b;
        ASSERT_EQ(txmCreatePlayer(loaded.module, 48000, 1, &a.player), TxmOk);
        ASSERT_EQ(txmCreatePlayer(loaded.module, 48000, 1, &b.player), TxmOk);
        txmSetGain(a.player, 3.0);
        txmSetGain(b.player, 3.0);
        std::vector<std::int16_t> pcm(2 * 4096);
        std::vector<float> real(2 * 4096);
        for (;;) {
            const std::int32_t got = txmRender(a.player, pcm.data(), 4096);
            ASSERT_EQ(txmRenderFloat(b.player, real.data(), 4096), got) << path;
            for (std::int32_t k = 0; k < 2 * got; ++k) {
                const float scaled = real[static_cast<std::size_t>(k)] * 32768.0f;
                if (scaled >= 32767.5f || scaled < -32768.5f) {
                    ++clipped;
                    ASSERT_EQ(pcm[static_cast<std::size_t>(k)], scaled > 0 ? 32767 : -32768) << path;
                } else {
                    ASSERT_EQ(std::lrintf(scaled), pcm[static_cast<std::size_t>(k)])
                        << path << " sample " << k;
                }
                ++samples;
            }
            if (got < 4096) break;
        }
    }
    std::printf("float output: %lld samples of %zu modules, %lld of them past the 16-bit clip\n",
                static_cast<long long>(samples), files.size(), static_cast<long long>(clipped));
}

// A one-channel module whose instrument has a volume envelope with a sustain, fade-out and auto-vibrato;
// its only pattern holds `cells` (channel 0).
std::vector<std::uint8_t> noteModule(std::vector<xm::Cell> cells) {
    std::vector<std::int16_t> pcm(400);
    for (std::size_t k = 0; k < pcm.size(); ++k) {
        pcm[k] = static_cast<std::int16_t>(std::lround(12000.0 * std::sin(0.3 * static_cast<double>(k))));
    }
    xm::Sample sample = xm::sample16(pcm);
    sample.type = 0x11; // 16-bit, forward loop
    sample.loopStartBytes = 100;
    sample.loopLengthBytes = 600;
    xm::Module module = xm::withSample(sample);
    module.channels = 1;
    module.patterns = {xm::pattern(32, std::move(cells))};
    xm::Instrument& instrument = module.instruments[0];
    instrument.volumeEnvelope.points = {{0, 64}, {6, 20}, {12, 48}, {30, 10}};
    instrument.volumeEnvelope.sustain = 2;
    instrument.volumeEnvelope.type = EnvelopeOn | EnvelopeSustain;
    instrument.fadeout = 900;
    instrument.vibratoType = 0;
    instrument.vibratoSweep = 4;
    instrument.vibratoDepth = 8;
    instrument.vibratoRate = 20;
    return xm::build(module);
}

std::vector<std::int16_t> renderBytes(const std::vector<std::uint8_t>& bytes,
                                      void (*before)(TxmPlayer*, std::vector<std::int32_t>&),
                                      std::int64_t frames, std::int64_t releaseAt = -1) {
    Loaded loaded;
    EXPECT_EQ(txmLoadMemory(bytes.data(), bytes.size(), &loaded.module, nullptr, 0), TxmOk);
    Played played;
    EXPECT_EQ(txmCreatePlayer(loaded.module, 44100, 1, &played.player), TxmOk);
    std::vector<std::int32_t> notes;
    if (before) before(played.player, notes);
    std::vector<std::int16_t> out = render16(played.player, releaseAt >= 0 ? releaseAt : frames);
    if (releaseAt >= 0) {
        for (const std::int32_t note : notes)
            txmStopNote(played.player, note);
        const std::vector<std::int16_t> rest = render16(played.player, frames - releaseAt);
        out.insert(out.end(), rest.begin(), rest.end());
    }
    return out;
}

// A note played over the music is the same instrument placed in a pattern: its start, envelope with
// sustain, auto-vibrato, and its release (a key-off in the pattern, txmStopNote over the music) with
// fade-out, sample for sample.
TEST(NotesOverTheMusic, AreTheInstrumentPlacedInAPattern) {
    // Speed 6 at 125 bpm and 44100 Hz: 882 frames a tick, 5292 a row; the engine mixes blocks of 884
    // frames, the one after those handed out already mixed. A release counts from the first tick of the
    // next block not yet mixed: after 52 blocks handed out, the 54th, whose first tick is at 47628, the
    // start of row 9, where the pattern has its key-off.
    const std::int64_t row = 5292;
    const std::int64_t releasedAfter = 52 * 884;
    const std::vector<std::int16_t> inPattern = renderBytes(
        noteModule({xm::Cell{49, 1, 0x10 + 40, 8, 200}, {}, {}, {}, {}, {}, {}, {}, {}, xm::Cell{97}}),
        nullptr, 24 * row);
    const std::vector<std::int16_t> overTheMusic = renderBytes(
        noteModule({}),
        [](TxmPlayer* player, std::vector<std::int32_t>& notes) {
            notes.push_back(txmPlayNote(player, 1, 49, 40, 200));
            EXPECT_GT(notes.back(), 0);
        },
        24 * row, releasedAfter);
    ASSERT_EQ(overTheMusic.size(), inPattern.size());
    const auto differs = std::mismatch(overTheMusic.begin(), overTheMusic.end(), inPattern.begin());
    EXPECT_EQ(differs.first, overTheMusic.end())
        << "the first difference at frame " << (differs.first - overTheMusic.begin()) / 2;
    const auto loud =
        std::count_if(inPattern.begin(), inPattern.end(), [](std::int16_t v) { return std::abs(v) > 1000; });
    EXPECT_GT(loud, 1000) << "the note is heard";
}

// Nine held notes on eight note channels: the ninth takes the first one's channel, so stopping the
// first changes nothing heard, while stopping the second releases it.
TEST(NotesOverTheMusic, TheOldestNoteGivesItsChannelUp) {
    const std::vector<std::uint8_t> bytes = noteModule({});
    const auto heldThenStopped = [&](std::int32_t stopped) {
        Loaded loaded;
        EXPECT_EQ(txmLoadMemory(bytes.data(), bytes.size(), &loaded.module, nullptr, 0), TxmOk);
        Played played;
        EXPECT_EQ(txmCreatePlayer(loaded.module, 44100, 1, &played.player), TxmOk);
        std::vector<std::int32_t> ids;
        for (std::int32_t n = 0; n <= noteChannelCount; ++n) {
            ids.push_back(txmPlayNote(played.player, 1, 40 + n, 20, -1));
            render16(played.player, 2000);
        }
        EXPECT_EQ(std::set<std::int32_t>(ids.begin(), ids.end()).size(), ids.size()) << "each note has an id";
        if (stopped >= 0) {
            EXPECT_EQ(txmStopNote(played.player, ids[static_cast<std::size_t>(stopped)]), TxmOk);
        }
        return render16(played.player, 44100);
    };
    const std::vector<std::int16_t> held = heldThenStopped(-1);
    EXPECT_EQ(heldThenStopped(0), held);
    EXPECT_NE(heldThenStopped(1), held);
}

TEST(NotesOverTheMusic, NotesOutOfRangeAreRefused) {
    const std::vector<std::uint8_t> bytes = noteModule({});
    Loaded loaded;
    ASSERT_EQ(txmLoadMemory(bytes.data(), bytes.size(), &loaded.module, nullptr, 0), TxmOk);
    Played played;
    ASSERT_EQ(txmCreatePlayer(loaded.module, 44100, 1, &played.player), TxmOk);
    for (const auto& bad : std::vector<std::array<std::int32_t, 4>>{{0, 49, 64, 128},
                                                                    {2, 49, 64, 128},
                                                                    {1, 0, 64, 128},
                                                                    {1, 97, 64, 128},
                                                                    {1, 49, 65, 128},
                                                                    {1, 49, -2, 128},
                                                                    {1, 49, 64, 256},
                                                                    {1, 49, 64, -2}}) {
        EXPECT_EQ(txmPlayNote(played.player, bad[0], bad[1], bad[2], bad[3]), TxmErrorArgument)
            << bad[0] << " " << bad[1] << " " << bad[2] << " " << bad[3];
    }
    EXPECT_EQ(txmStopNote(played.player, 0), TxmErrorArgument);
    EXPECT_GT(txmPlayNote(played.player, 1, 96, 0, 0), 0);
}

} // namespace
