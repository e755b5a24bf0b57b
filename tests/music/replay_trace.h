// Test fixture for the replay engine: small built modules played tick by tick by a player, with
// every channel's state recorded after each tick.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "music/module/module.h"
#include "music/player/channel.h"
#include "music/player/player.h"
#include "music/player/replay.h"
#include "music/player/voice.h"
#include "tests/support/xm_builder.h"

namespace replay_trace {

inline constexpr std::uint8_t noteC4 = 49; // period 4608 and 8363 Hz in the linear table
inline constexpr std::uint8_t keyOff = 97; // as written in the file
inline constexpr std::int32_t sampleVolume = 40;

// What one channel held after one tick, and where the song was.
struct ChannelTick {
    std::int32_t order = 0;
    std::int32_t row = 0;
    std::int32_t tick = 0;
    std::int32_t channel = 0;
    std::int32_t period = 0;
    std::int32_t periodDelta = 0;
    std::int32_t volume = 0;
    std::int32_t heardVolume = 0; // volume + volumeDelta
    std::int32_t panning = 0;
    std::uint8_t flags = 0;
    std::int32_t voiceFrequency = 0;
    std::int32_t voiceVolume = 0;
    std::int32_t voicePanning = 0;
    const Sample* voiceSample = nullptr;
    std::uint32_t voicePosition = 0;
    std::int32_t envelope = 0; // volume envelope output
    std::int32_t fadeout = 0;
    std::int32_t globalVolume = 0;
};

inline std::string where(const ChannelTick& t) {
    std::ostringstream text;
    text << "order " << t.order << ", row " << t.row << ", tick " << t.tick << ", channel " << t.channel;
    return text.str();
}

// A 64-byte 8-bit square wave looping over its whole length.
inline xm::Sample loopedSample() {
    std::vector<std::int8_t> pcm(64);
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = i < 32 ? 60 : -60;
    xm::Sample sample = xm::sample8(pcm);
    sample.type = 1;
    sample.loopStartBytes = 0;
    sample.loopLengthBytes = 64;
    sample.volume = sampleVolume;
    return sample;
}

inline xm::Cell& cellAt(xm::Module& module, std::size_t pattern, std::size_t row, std::size_t channel) {
    std::vector<xm::Cell>& cells = module.patterns[pattern].cells;
    const std::size_t index = row * module.channels + channel;
    if (cells.size() <= index) cells.resize(index + 1);
    return cells[index];
}

// One instrument with the looped sample; `channels` channels, patterns of `rows` rows.
inline xm::Module baseModule(std::uint16_t channels = 1, std::uint16_t rows = 16) {
    xm::Module module = xm::withSample(loopedSample());
    module.channels = channels;
    module.patterns = {xm::Pattern{}};
    module.patterns[0].rows = rows;
    return module;
}

class Replay : public testing::Test {
  protected:
    // Loads the module and starts a play of it at 32000 Hz; the ticks are then run by hand.
    void start(const xm::Module& module) {
        load(module);
        begin();
    }
    void load(const xm::Module& module) {
        std::string error;
        loaded = xm::load(xm::build(module), &error);
        ASSERT_TRUE(loaded) << error;
    }
    void begin() {
        ASSERT_TRUE(loaded);
        play = std::make_unique<PlayState>();
        startPlay(*play, *loaded, 32000, 1);
        song = play.get();
    }

    // Runs `ticks` ticks and records every channel after each.
    std::vector<ChannelTick> run(int ticks) {
        std::vector<ChannelTick> trace;
        for (int i = 0; i < ticks; ++i) {
            const std::int32_t tick = song->tick;
            replayTick(*song);
            for (std::int32_t c = 0; c < loaded->channelCount; ++c) {
                const Channel& channel = song->channels[static_cast<std::size_t>(c)];
                const Voice& voice = song->voices.voices[static_cast<std::size_t>(c)];
                ChannelTick t;
                t.order = song->orderPosition;
                t.row = song->row;
                t.tick = tick;
                t.channel = c;
                t.period = channel.period;
                t.periodDelta = channel.periodDelta;
                t.volume = channel.volume;
                t.heardVolume = channel.volume + channel.volumeDelta;
                t.panning = channel.panning;
                t.flags = channel.updateFlags;
                t.voiceFrequency = voice.frequency;
                t.voiceVolume = voice.volume;
                t.voicePanning = voice.panning;
                t.voiceSample = voice.sample;
                t.voicePosition = voice.positionInt;
                t.envelope = channel.volumeEnvelopeState.output;
                t.fadeout = channel.fadeoutVolume;
                t.globalVolume = song->globalVolume;
                trace.push_back(t);
            }
        }
        return trace;
    }

    // The (order, row) of every row tick among `ticks` ticks.
    std::vector<std::pair<std::int32_t, std::int32_t>> rowsPlayed(int ticks) {
        std::vector<std::pair<std::int32_t, std::int32_t>> rows;
        for (const ChannelTick& t : run(ticks)) {
            if (t.tick == 0 && t.channel == 0) rows.emplace_back(t.order, t.row);
        }
        return rows;
    }

    xm::ModulePtr loaded;
    std::unique_ptr<PlayState> play;
    PlayState* song = nullptr; // the play, named as the tests read it
};

using Field = std::function<std::int32_t(const ChannelTick&)>;

// Checks one field of channel 0 over consecutive ticks, naming the first tick that differs.
inline void expectTicks(const std::vector<ChannelTick>& trace, const Field& field,
                        const std::vector<std::int32_t>& expected, const std::string& what) {
    std::size_t checked = 0;
    for (const ChannelTick& t : trace) {
        if (t.channel != 0) continue;
        if (checked == expected.size()) break;
        EXPECT_EQ(field(t), expected[checked]) << what << " at " << where(t);
        ++checked;
    }
    EXPECT_EQ(checked, expected.size()) << what;
}

inline const Field period = [](const ChannelTick& t) { return t.period; };
inline const Field periodDelta = [](const ChannelTick& t) { return t.periodDelta; };
inline const Field volume = [](const ChannelTick& t) { return t.volume; };
inline const Field heardVolume = [](const ChannelTick& t) { return t.heardVolume; };
inline const Field panning = [](const ChannelTick& t) { return t.panning; };
inline const Field triggered = [](const ChannelTick& t) { return (t.flags & Trigger) ? 1 : 0; };
inline const Field globalVolume = [](const ChannelTick& t) { return t.globalVolume; };
inline const Field voiceVolume = [](const ChannelTick& t) { return t.voiceVolume; };
inline const Field voicePanning = [](const ChannelTick& t) { return t.voicePanning; };
inline const Field voiceFrequency = [](const ChannelTick& t) { return t.voiceFrequency; };
inline const Field volumeChanged = [](const ChannelTick& t) { return (t.flags & VolumeChanged) ? 1 : 0; };

} // namespace replay_trace
