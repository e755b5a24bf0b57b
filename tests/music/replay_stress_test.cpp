// Stress test of the replay engine: modules of random cells, envelopes and instrument settings
// play for thousands of ticks with every channel value inside its bounds (and, under the
// sanitizers, without undefined behaviour).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "music/module/effect_codes.h"
#include "music/module/module.h"
#include "music/parts/song.h"
#include "music/player/channel.h"
#include "music/player/pitch.h"
#include "music/player/player.h"
#include "music/player/replay.h"
#include "tests/support/xm_builder.h"

namespace {

// Forty modules are drawn from one seed, and the final check needs more than half of them to load.
constexpr int modules = 40;
// Each loaded module is played for this many ticks, asserting the bounds after every tick.
constexpr int ticksPerModule = 3000;

using Random = std::mt19937;

// Keeps the low 8 bits of one generator draw, so every value from 0 to 255 can come out.
std::uint8_t byte(Random& random) {
    return static_cast<std::uint8_t>(random() & 0xFF);
}

// Random cells, biased toward real notes and the effect types that exist, but with every byte
// value possible.
xm::Cell randomCell(Random& random) {
    xm::Cell cell;
    // kind picks the note: values 0 to 3 (half the draws) give a note from 1 to 97, 4 gives any
    // byte, and 5 to 7 leave the cell without a note.
    const std::uint32_t kind = random() % 8;
    cell.note = kind < 4 ? static_cast<std::uint8_t>(1 + random() % 97) : kind == 4 ? byte(random) : 0;
    // One draw in three gives any byte; otherwise the value is 0 to 3. The module has only 1 to 3
    // instruments, so even the small values can name an instrument that does not exist.
    cell.instrument = random() % 3 == 0 ? byte(random) : static_cast<std::uint8_t>(random() % 4);
    cell.volume = random() % 2 ? byte(random) : 0;
    // One draw in four gives any byte, which can be past lastEffectType; otherwise the code is a
    // listed effect from 0 to lastEffectType.
    cell.effect =
        random() % 4 == 0 ? byte(random) : static_cast<std::uint8_t>(random() % (lastEffectType + 1));
    cell.parameter = byte(random);
    return cell;
}

xm::Envelope randomEnvelope(Random& random) {
    xm::Envelope envelope;
    // Between 1 and maxEnvelopePoints points are pushed.
    const std::size_t points = 1 + random() % maxEnvelopePoints;
    std::uint16_t x = 0;
    for (std::size_t i = 0; i < points; ++i) {
        // Mostly rising ticks, sometimes repeated or falling ones.
        x = static_cast<std::uint16_t>(random() % 5 == 0 ? random() % 40 : x + random() % 12);
        envelope.points.push_back(
            {x, static_cast<std::uint16_t>(random() % 3 == 0 ? random() : random() % 65)});
    }
    // One time in four the stated count is any byte, so it can disagree with the number of points
    // actually pushed.
    envelope.pointCount = static_cast<std::uint8_t>(random() % 4 == 0 ? byte(random) : points);
    // Sustain, loop start and loop end range from 0 to 13 and can name points past the last real
    // one.
    envelope.sustain = static_cast<std::uint8_t>(random() % 14);
    envelope.loopStart = static_cast<std::uint8_t>(random() % 14);
    envelope.loopEnd = static_cast<std::uint8_t>(random() % 14);
    envelope.type = static_cast<std::uint8_t>(random() % 8);
    return envelope;
}

xm::Sample randomSample(Random& random) {
    // The sample holds 1 to 300 random bytes, so it is never empty, and the modulo below never
    // divides by zero.
    std::vector<std::int8_t> pcm(1 + random() % 300);
    for (std::int8_t& v : pcm)
        v = static_cast<std::int8_t>(random());
    xm::Sample sample = xm::sample8(pcm);
    sample.type = static_cast<std::uint8_t>(random() % 4);
    // The loop start is below the size, and the length runs from 0 to the bytes that remain, so
    // start plus length never exceeds the sample. For example, with size 10 and start 7, the
    // length is 0 to 3.
    sample.loopStartBytes = static_cast<std::uint32_t>(random() % pcm.size());
    sample.loopLengthBytes = static_cast<std::uint32_t>(random() % (pcm.size() - sample.loopStartBytes + 1));
    sample.volume = byte(random);
    sample.finetune = static_cast<std::int8_t>(random());
    sample.panning = byte(random);
    sample.relativeNote = static_cast<std::int8_t>(random());
    return sample;
}

xm::Module randomModule(Random& random) {
    xm::Module module;
    module.channels = static_cast<std::uint16_t>(1 + random() % 6);
    module.flags = static_cast<std::uint16_t>(random() % 2);
    // Speed 0 is possible and reaches the player through the loader.
    module.speed = static_cast<std::uint16_t>(random() % 8);
    module.bpm = static_cast<std::uint16_t>(32 + random() % 200);
    module.patterns.clear();
    const std::size_t patterns = 1 + random() % 4;
    for (std::size_t p = 0; p < patterns; ++p) {
        xm::Pattern pattern;
        pattern.rows = static_cast<std::uint16_t>(1 + random() % 70);
        // A pattern holds rows times channels cells, and two of every three are left empty.
        for (std::size_t i = 0; i < std::size_t{pattern.rows} * module.channels; ++i) {
            pattern.cells.push_back(random() % 3 == 0 ? randomCell(random) : xm::Cell{});
        }
        module.patterns.push_back(pattern);
    }
    module.orders.clear();
    const std::size_t orders = 1 + random() % 8;
    for (std::size_t o = 0; o < orders; ++o)
        module.orders.push_back(static_cast<std::uint8_t>(random() % (patterns + 1)));
    // The restart position can lie past the last order.
    module.restartPosition = static_cast<std::uint16_t>(random() % 10);
    const std::size_t instruments = 1 + random() % 3;
    for (std::size_t i = 0; i < instruments; ++i) {
        xm::Instrument instrument;
        // An instrument can have no samples at all, while the sample map below still names slots 0
        // to 17.
        const std::size_t samples = random() % 3;
        for (std::size_t s = 0; s < samples; ++s)
            instrument.samples.push_back(randomSample(random));
        for (std::uint8_t& slot : instrument.sampleMap)
            slot = static_cast<std::uint8_t>(random() % 18);
        instrument.volumeEnvelope = randomEnvelope(random);
        instrument.panningEnvelope = randomEnvelope(random);
        instrument.vibratoType = byte(random);
        instrument.vibratoSweep = byte(random);
        instrument.vibratoDepth = byte(random);
        instrument.vibratoRate = byte(random);
        instrument.fadeout = static_cast<std::uint16_t>(random());
        module.instruments.push_back(instrument);
    }
    return module;
}

// Builds the position text attached to each failing channel assertion.
std::string describe(const PlayState& song, std::int32_t channel) {
    return "order " + std::to_string(song.orderPosition) + ", row " + std::to_string(song.row) + ", tick " +
           std::to_string(song.tick) + ", channel " + std::to_string(channel);
}

TEST(ReplayStress, RandomModulesStayInBounds) {
    // A fixed seed makes every run draw the same modules, so a failure can be replayed.
    Random random(20261213);
    int played = 0;
    for (int m = 0; m < modules; ++m) {
        SCOPED_TRACE("module " + std::to_string(m));
        std::string error;
        // The module goes through the builder and back through the loader, so only what the loader
        // accepts is played.
        const xm::ModulePtr module = xm::load(xm::build(randomModule(random)), &error);
        if (!module) continue; // refused by the loader: nothing to play
        ++played;
        const auto song = std::make_unique<PlayState>();
        startPlay(*song, *module, 32000, 1);
        for (int t = 0; t < ticksPerModule; ++t) {
            replayTick(*song);
            ASSERT_GE(song->orderPosition, 0);
            // The max with 1 lets a song of no orders sit at order 0.
            ASSERT_LT(song->orderPosition, std::max(songOrderCount(*module), 1));
            ASSERT_GE(song->row, 0);
            // This read is safe because the position was just checked to be below the order count.
            const std::int32_t pattern = module->orderTable[static_cast<std::size_t>(song->orderPosition)];
            // A pattern index at or above patternCount counts as 0 rows, and the max below still
            // allows row 0. That matches the single empty row such an order plays.
            const std::int32_t rows = pattern < module->patternCount ? module->patterns[pattern].rows : 0;
            ASSERT_LT(song->row, std::max(rows, 1));
            ASSERT_GE(song->globalVolume, 0);
            ASSERT_LE(song->globalVolume, 64);
            for (std::int32_t c = 0; c < module->channelCount; ++c) {
                const Channel& channel = song->channels[static_cast<std::size_t>(c)];
                ASSERT_GE(channel.volume, 0) << describe(*song, c);
                ASSERT_LE(channel.volume, 255) << describe(*song, c);
                ASSERT_LE(std::abs(channel.period), periodLimit) << describe(*song, c);
                // Panning may reach ±(1 << 16) under endless slides, so the bound leaves room
                // above that.
                ASSERT_LE(std::abs(channel.panning), (1 << 16) + 255) << describe(*song, c);
                ASSERT_GE(channel.volumeEnvelopeState.output, 0) << describe(*song, c);
                ASSERT_LE(channel.volumeEnvelopeState.output, 64) << describe(*song, c);
                ASSERT_GE(channel.panningEnvelopeState.output, 0) << describe(*song, c);
                ASSERT_LE(channel.panningEnvelopeState.output, 64) << describe(*song, c);
                ASSERT_GE(channel.fadeoutVolume, 0) << describe(*song, c);
                ASSERT_LE(channel.fadeoutVolume, fadeoutFull) << describe(*song, c);
                ASSERT_LT(channel.noteIndex, sampleMapSize) << describe(*song, c);
            }
        }
    }
    // This guards against the test passing vacuously because the loader rejected most random
    // modules.
    EXPECT_GT(played, modules / 2) << "the loader refused most random modules: the test plays too little";
}

} // namespace
