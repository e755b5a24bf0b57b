// Tests of several players at once: of two modules or of one, on threads of their own, mixed by one
// device at their gains, with seeks racing renders; and what a play changes stays in its player.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "music/device/device.h"
#include "music/module/xm_loader.h"
#include "music/player/player.h"
#include "tarnwick/xm.h"
#include "tests/support/xm_builder.h"

namespace {

constexpr std::int32_t rate = 32000;

// Two rows of notes per pattern over `orders` orders, the pitch set by `note`; `extra` goes on the
// third row (an effect under test).
std::vector<std::uint8_t> tune(std::uint8_t note, std::int8_t height, std::size_t orders,
                               xm::Cell extra = {}) {
    xm::Module module = xm::withSample(xm::squareWave(height, 40));
    module.channels = 2;
    module.orders.assign(orders, 0);
    module.patterns = {xm::pattern(16, {{note, 1, 0, 0, 0},
                                        {},
                                        {},
                                        {},
                                        extra,
                                        {},
                                        {},
                                        {},
                                        {static_cast<std::uint8_t>(note + 7), 1, 0x30, 0, 0}})};
    return xm::build(module);
}

struct Loaded {
    TxmModule* module = nullptr;
    explicit Loaded(const std::vector<std::uint8_t>& bytes) {
        EXPECT_EQ(txmLoadMemory(bytes.data(), bytes.size(), &module, nullptr, 0), TxmOk);
    }
    ~Loaded() { txmFreeModule(module); }
};

struct PlayerHandle {
    TxmPlayer* player = nullptr;
    PlayerHandle(const TxmModule* module, double gain = 0.0) {
        EXPECT_EQ(txmCreatePlayer(module, rate, 1, &player), TxmOk);
        EXPECT_EQ(txmSetGain(player, gain), TxmOk);
    }
    ~PlayerHandle() { txmFreePlayer(player); }
};

// Renders the player to its end in pieces of `piece` frames.
std::vector<std::int16_t> renderAll(TxmPlayer* player, std::int32_t piece) {
    std::vector<std::int16_t> out;
    std::vector<std::int16_t> buffer(static_cast<std::size_t>(piece) * 2);
    for (;;) {
        const std::int32_t got = txmRender(player, buffer.data(), piece);
        EXPECT_GE(got, 0);
        out.insert(out.end(), buffer.begin(), buffer.begin() + std::max(got, 0) * 2);
        if (got < piece) return out;
    }
}

// What a module renders when its player is the only one in the process's life.
std::vector<std::int16_t> loneRender(const TxmModule* module, double gain = 0.0) {
    PlayerHandle lone(module, gain);
    return renderAll(lone.player, 4096);
}

TEST(AudioThreadPlayers, TwoPlayersOfTwoModulesOnTwoThreadsEachRenderAsAlone) {
    Loaded low(tune(37, 60, 6));
    Loaded high(tune(61, 40, 5, xm::Cell{0, 0, 0, 0x0F, 0x90})); // F90: another tempo on the way
    const std::vector<std::int16_t> lowAlone = loneRender(low.module);
    const std::vector<std::int16_t> highAlone = loneRender(high.module);
    ASSERT_NE(lowAlone.size(), highAlone.size());
    for (int round = 0; round < 3; ++round) {
        PlayerHandle a(low.module);
        PlayerHandle b(high.module);
        std::vector<std::int16_t> gotA;
        std::vector<std::int16_t> gotB;
        std::thread first([&] { gotA = renderAll(a.player, 1024); });
        std::thread second([&] { gotB = renderAll(b.player, 777); });
        first.join();
        second.join();
        EXPECT_EQ(gotA, lowAlone) << "round " << round;
        EXPECT_EQ(gotB, highAlone) << "round " << round;
    }
}

TEST(Players, TwoPlayersOfOneModuleStartedAtDifferentTimesEachRenderAsAlone) {
    Loaded song(tune(49, 50, 4));
    const std::vector<std::int16_t> alone = loneRender(song.module);
    PlayerHandle early(song.module);
    std::vector<std::int16_t> gotEarly(2 * 12345);
    ASSERT_EQ(txmRender(early.player, gotEarly.data(), 12345), 12345);
    PlayerHandle late(song.module);
    std::vector<std::int16_t> gotLate;
    std::vector<std::int16_t> piece(2 * 1000);
    // Turn about, in pieces of different sizes: neither play sees the other.
    for (bool more = true; more;) {
        const std::int32_t e = txmRender(early.player, piece.data(), 1000);
        gotEarly.insert(gotEarly.end(), piece.begin(), piece.begin() + 2 * std::max(e, 0));
        const std::int32_t l = txmRender(late.player, piece.data(), 333);
        gotLate.insert(gotLate.end(), piece.begin(), piece.begin() + 2 * std::max(l, 0));
        more = e == 1000 || l == 333;
    }
    EXPECT_EQ(gotEarly, alone);
    EXPECT_EQ(gotLate, alone);
}

// The device mixes its players at their gains before the one conversion to 16 bits: the sum of the
// lone renders at those gains, each rounded to 16 bits, is within one step of it.
TEST(Players, ADeviceWithTwoPlayersPlaysTheSumOfTheirRendersAtTheirGains) {
    const std::vector<std::uint8_t> lowBytes = tune(37, 60, 3);
    const std::vector<std::uint8_t> highBytes = tune(61, 40, 2);
    std::string error;
    const xm::ModulePtr low = xm::load(lowBytes, &error);
    const xm::ModulePtr high = xm::load(highBytes, &error);
    ASSERT_TRUE(low && high) << error;
    const float lowGain = 0.5f;
    const float highGain = 1.7f;
    const auto lone = [](const Module& module, float gain) {
        const std::unique_ptr<Player> player = createPlayer(module, rate, 1);
        setPlayerGain(*player, gain);
        std::vector<std::int16_t> pcm(2 * 20 * rate);
        pcm.resize(2 * static_cast<std::size_t>(renderPlayer(*player, pcm.data(), 20 * rate)));
        return pcm;
    };
    const std::vector<std::int16_t> lowAlone = lone(*low, lowGain);
    const std::vector<std::int16_t> highAlone = lone(*high, highGain);

    Device device;
    ASSERT_TRUE(openDevice(device, rate, platform::WaveOutBackend::Offline));
    const std::unique_ptr<Player> a = createPlayer(*low, rate, 1);
    const std::unique_ptr<Player> b = createPlayer(*high, rate, 1);
    setPlayerGain(*a, lowGain);
    setPlayerGain(*b, highGain);
    ASSERT_TRUE(attachPlayer(device, *a));
    ASSERT_TRUE(attachPlayer(device, *b));
    EXPECT_FALSE(attachPlayer(device, *a)) << "a player is on one device once";
    std::int16_t pulled[4];
    EXPECT_EQ(renderPlayer(*a, pulled, 2), -1) << "a player the device renders is not pulled";
    const std::size_t length = std::max(lowAlone.size(), highAlone.size()) / 2;
    std::vector<std::int16_t> played(2 * (static_cast<std::size_t>(device.ringFrames) + length + 1000));
    renderOfflineFrames(device, played.data(), static_cast<std::int32_t>(played.size() / 2));
    const auto heard = played.begin() + 2 * device.ringFrames; // the ring's latency is silent
    ASSERT_TRUE(std::all_of(played.begin(), heard, [](std::int16_t v) { return v == 0; }));
    std::int32_t worst = 0;
    for (std::size_t i = 0; i < 2 * length + 2000; ++i) {
        const std::int32_t sum =
            (i < lowAlone.size() ? lowAlone[i] : 0) + (i < highAlone.size() ? highAlone[i] : 0);
        const std::int32_t expected = std::clamp(sum, -32768, 32767);
        worst = std::max(worst, std::abs(expected - heard[static_cast<std::ptrdiff_t>(i)]));
    }
    EXPECT_LE(worst, 1);
    for (const auto* pcm : {&lowAlone, &highAlone})
        EXPECT_TRUE(std::any_of(pcm->begin(), pcm->end(), [](std::int16_t v) { return v != 0; }));
    closeDevice(device);
    EXPECT_EQ(a->device, nullptr) << "closing the device lets its players go";
}

// E5x sets a finetune for the rest of one play: the module, and every other player of it, keep the
// finetune as loaded.
TEST(Players, AFinetuneSetInOnePlayerStaysInThatPlayer) {
    const std::vector<std::uint8_t> bytes = tune(49, 50, 2, xm::Cell{0, 0, 0, 0x0E, 0x57}); // E57
    Loaded song(bytes);
    // The same song without the E57 for the second player to sound like.
    Loaded plain(tune(49, 50, 2));
    const std::vector<std::int16_t> withE5x = loneRender(song.module);
    ASSERT_NE(withE5x, loneRender(plain.module)) << "the E57 must change the sound";

    PlayerHandle first(song.module);
    std::vector<std::int16_t> piece(2 * 20000);
    ASSERT_EQ(txmRender(first.player, piece.data(), 20000), 20000); // past the E57
    TxmSampleInfo info{};
    ASSERT_EQ(txmGetSampleInfo(song.module, 1, 0, &info), TxmOk);
    EXPECT_EQ(info.finetune, 0);
    // A second player of the module starts from the module's finetune: it plays what the first played.
    PlayerHandle second(song.module);
    EXPECT_EQ(renderAll(second.player, 4096), withE5x);
    // And a restart of the first puts its own finetune back.
    ASSERT_EQ(txmRestart(first.player), TxmOk);
    EXPECT_EQ(renderAll(first.player, 4096), withE5x);
}

// One thread renders 1024-frame pieces without a pause while another seeks back and forth: every
// seek lands whole (the render goes on from the target with the lone render's samples).
TEST(AudioThreadPlayers, SeeksRacingRendersLandWhole) {
    Loaded song(tune(49, 50, 12));
    const std::vector<std::int16_t> alone = loneRender(song.module);
    const auto total = static_cast<std::int64_t>(alone.size() / 2);
    PlayerHandle racing(song.module);
    TxmModuleInfo info{};
    ASSERT_EQ(txmGetModuleInfo(song.module, &info), TxmOk);
    std::atomic<bool> done{false};
    std::atomic<int> renders{0};
    std::thread renderer([&] {
        std::vector<std::int16_t> buffer(2 * 1024);
        while (!done) {
            if (txmRender(racing.player, buffer.data(), 1024) < 1024) txmSeekFrame(racing.player, 0);
            ++renders;
        }
    });
    for (int i = 0; i < 40; ++i) {
        const std::int64_t target = (i * 7919) % (total - 5000);
        ASSERT_EQ(i % 5 == 4 ? txmSeekOrder(racing.player, i % info.orders)
                             : txmSeekFrame(racing.player, target),
                  TxmOk);
        TxmChannelState states[2];
        ASSERT_EQ(txmGetChannelStates(racing.player, states, 2), TxmOk);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    done = true;
    renderer.join();
    EXPECT_GT(renders, 0);
    const std::int64_t target = total / 2 + 123;
    ASSERT_EQ(txmSeekFrame(racing.player, target), TxmOk);
    TxmPosition position{};
    ASSERT_EQ(txmGetPosition(racing.player, &position), TxmOk);
    EXPECT_EQ(position.frame, target);
    const std::vector<std::int16_t> rest = renderAll(racing.player, 1024);
    ASSERT_EQ(static_cast<std::int64_t>(rest.size() / 2), total - target);
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), alone.begin() + 2 * target));
}

// The position in pull mode is that of the very next frame: its tick and row change on the frames the
// ticks start at, not a block later.
TEST(Players, ThePositionIsExactToTheFrame) {
    Loaded song(tune(49, 50, 2));
    PlayerHandle player(song.module);
    const std::int32_t tickFrames = rate * 5 / (2 * 125); // 640: speed 6 at 125 BPM
    std::vector<std::int16_t> piece(2 * 8000);
    const struct {
        std::int32_t frames; // rendered before the check
        std::int32_t row;
        std::int32_t tick;
    } cases[] = {
        {0, 0, 0}, {639, 0, 0}, {1, 0, 1}, {tickFrames * 5 - 1, 0, 5}, {1, 1, 0}, {tickFrames * 6 + 6, 2, 0}};
    std::int64_t at = 0;
    for (const auto& c : cases) {
        ASSERT_EQ(txmRender(player.player, piece.data(), c.frames), c.frames);
        at += c.frames;
        TxmPosition position{};
        ASSERT_EQ(txmGetPosition(player.player, &position), TxmOk);
        EXPECT_EQ(position.frame, at);
        EXPECT_EQ(position.row, c.row) << "frame " << at;
        EXPECT_EQ(position.tick, c.tick) << "frame " << at;
        EXPECT_EQ(position.speed, 6);
        EXPECT_EQ(position.bpm, 125);
    }
}

} // namespace
