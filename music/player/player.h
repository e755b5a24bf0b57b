// One playback of one module: its position and replay state, channels, voices and mixer, the end
// watch, and gain, mute and solo. Any number play at once, each on whatever thread renders it; what
// one plays never depends on the others.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "music/module/module.h"
#include "music/module/position_flow.h"
#include "music/player/channel.h"
#include "music/player/song_end_watch.h"
#include "music/player/voice.h"

struct Device;
struct Player;

// What a device gives the players attached to it, so that the engine needs nothing of the device.
struct DeviceHooks {
    std::int64_t (*heardFrame)(const Device& device); // the frame of the device's output being heard
    bool (*detach)(Device& device, Player& player);
};

// The engine mixes in blocks of 20 ms: the same frames whether a device or a caller takes them.
constexpr std::int32_t blockMilliseconds = 20;
// Frames of an engine block: rate x 20 / 1000, rounded up to a multiple of 4.
std::int32_t blockFramesFor(std::int32_t rate);

// Everything a play changes as it goes, position and replay state first. A plain value: a copy
// plays on with exactly the samples the original would, which is how a seek works out its target
// away from the renders.
struct PlayState : SongPosition {
    const Module* module = nullptr;
    std::vector<Channel> channels; // the module's channels
    VoicePool voices;              // channel i plays through voice i
    // Each instrument's sample slots' finetunes for this play: as loaded until an E5x sets one.
    std::vector<std::array<std::int8_t, maxSamplesPerInstrument>> finetunes;
    std::int8_t emptyFinetune = 0; // stands in for the shared silent sample's
    std::int32_t samplesLeft = 0;  // output frames until the next tick
    std::int32_t samplesPerTick = 0;
    std::int32_t bpm = 0;
    std::int32_t globalVolume = 0;
    std::uint8_t globalVolumeSlide = 0;
    SongEndWatch watch;
    // The engine block being handed out: its float mix (after the gain) and its 16-bit frames.
    std::vector<float> mix;
    std::vector<std::int16_t> block;
    std::int32_t blockFrames = 0;
    std::int64_t blockStart = 0; // the song frame of the block's first frame
    std::int32_t blockUsed = 0;  // frames of it handed out; blockFrames: a new one is due
};

// Puts the play at the module's start at `rate` for `passes` passes (0: for ever). Allocates.
void startPlay(PlayState& play, const Module& module, std::int32_t rate, std::int32_t passes);

// Sets `bpm` and the output frames per tick; a bpm of 0 or less keeps the previous tempo.
void setTempo(PlayState& play, std::int32_t bpm);

// One tick: the end watch's look at the row it is about to play, the replay, and the tick's mark.
void playTick(PlayState& play);

// Ticks and mixes `frames` frames of the play into the float pairs at mix (added to what is there).
void mixPlay(PlayState& play, float* mix, std::int32_t frames);

// The song frame of the next frame handed out.
std::int64_t playCursor(const PlayState& play);

// Whether the song has played its passes up to the cursor.
bool playEnded(const PlayState& play);

// Hands out up to `frames` frames into destination (none: silently, as a seek does) and returns how
// many; fewer only at the song's end. Mixes engine blocks at `gain` as they fall due.
std::int64_t producePlay(PlayState& play, std::int16_t* destination, std::int64_t frames, float gain);

// Mixes on from where the play is until a row of order entry `order` starts and puts the cursor
// there; false when the song ends first or after `frameLimit` frames.
bool findOrder(PlayState& play, std::int32_t order, float gain, std::int64_t frameLimit);

// One channel for meters, as the C interface states it.
struct ChannelMeter {
    std::uint8_t note = 0;
    std::uint8_t instrument = 0;
    std::uint8_t volume = 0;
    std::uint8_t level = 0;
    std::uint8_t panning = 0;
    std::uint8_t silenced = 0;
};

// Where the play was at one frame of the player's output, for positions and meters on a device.
struct Snapshot {
    std::int64_t streamFrame = -1; // frame of the output (the caller's or the device's)
    std::int64_t songFrame = 0;    // the song's frame at that point
    std::vector<ChannelMeter> channels;
};

// The player: one play of a module and what the caller chose for it.
// Lock order: controlMutex, then a device's blockMutex, then mutex.
struct Player {
    Player(const Module& module, std::int32_t rate, std::int32_t loops)
        : module(module), rate(rate), loops(loops) {}

    const Module& module;
    const std::int32_t rate;
    const std::int32_t loops; // passes; 0 for ever
    // Serialises seeks, restarts, attach and detach, so that one target is swapped in at a time.
    std::mutex controlMutex;
    // Held for a render, a device block, and the short copies and swaps of the control calls.
    std::mutex mutex;
    std::unique_ptr<PlayState> state;
    float gain = 1.0f;
    std::vector<std::uint8_t> muted; // per channel
    std::vector<std::uint8_t> solo;
    Device* device = nullptr; // the device that renders it, if any
    const DeviceHooks* deviceHooks = nullptr;
    std::int64_t streamFrames = 0; // frames handed to the caller or to the device
    std::vector<Snapshot> snapshots;
    std::size_t nextSnapshot = 0;
};

// A player of the module from its start; none when memory runs out.
std::unique_ptr<Player> createPlayer(const Module& module, std::int32_t rate, std::int32_t loops);

// What the player calls say beyond a count.
enum class PlayerResult { Ok, Attached, Range };

// Pull: up to `frames` frames into destination; the count, or -1 when a device renders the player.
std::int64_t renderPlayer(Player& player, std::int16_t* destination, std::int64_t frames);

// A device block: adds `frames` frames of the player at its gain into the float pairs at mix (silence
// once the song has ended). The output frame of the first is `streamFrame`. Called by the device
// with its own lock held.
void renderPlayerInto(Player& player, float* mix, std::int32_t frames, std::int64_t streamFrame);

// Puts the player on a device (none: back to pull), its frames counted from `streamFrame` of that
// output on. The device calls it with its own lock held.
void setPlayerDevice(Player& player, Device* device, const DeviceHooks* hooks, std::int64_t streamFrame);

// Takes the player off its device, if it is on one. Not with the player's mutex held.
void leaveDevice(Player& player);

// The output frame being heard on the player's device, or -1 when it is pulled. Hold player.mutex.
std::int64_t playerHeardFrame(const Player& player);

// Seeks, worked out on a copy of the play away from the renders and then swapped in. Past the
// end or beyond `maxSeekSeconds`: Range, and the position is kept.
constexpr std::int64_t maxSeekSeconds = 4 * 3600;
PlayerResult seekPlayerFrame(Player& player, std::int64_t frame);
PlayerResult seekPlayerOrder(Player& player, std::int32_t order);
// Back to the start; mute, solo and gain stay.
void restartPlayer(Player& player);

// Mute and solo of a channel (checked by the caller), and the gain as a factor.
void setPlayerMuted(Player& player, std::int32_t channel, bool muted);
void setPlayerSolo(Player& player, std::int32_t channel, bool solo);
void setPlayerGain(Player& player, float gain);

// Where the player is: `heardStream` is the output frame being heard on a device, or negative for
// the next frame a pull hands out (exact to the frame). Hold player.mutex for these two.
struct PlayerPosition {
    std::int64_t frame = 0;
    TickMark mark;
    bool ended = false;
};
PlayerPosition playerPosition(Player& player, std::int64_t heardStream);
// The channels at the same moment, the first `count` of them.
void playerChannels(Player& player, std::int64_t heardStream, ChannelMeter* meters, std::int32_t count);
