// The player: a play's start, ticks and blocks, the renders that hand them out, and the seeks that
// work out their target on a copy of the play and swap it in.
#include "music/player/player.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

#include "music/player/mixer.h"
#include "music/player/pcm.h"
#include "music/player/replay.h"

namespace {

// Snapshots of the play per block: a device's ring holds at most 50 blocks.
constexpr std::size_t snapshotCount = 64;
// Elements of the sample looked at, back from the play position, for a channel's level.
constexpr std::uint32_t levelWindow = 64;

// Turns the caller's loop count into startPlay's pass count: 0 becomes the largest int32, and any
// other value, such as 3, passes through as it is.
std::int32_t passesFor(std::int32_t loops) {
    // For ever is as many passes as a pass counter can hold.
    return loops == 0 ? std::numeric_limits<std::int32_t>::max() : loops;
}

// A channel is silent when it is muted, or when some channel is soloed and this one is not. For
// example, if only channel 2 is soloed, every other channel is silent, and muting 2 as well
// silences it too. The index goes straight into muted and solo, so it must be below their size.
bool channelSilenced(const Player& player, std::size_t channel) {
    const bool anySolo =
        std::any_of(player.solo.begin(), player.solo.end(), [](std::uint8_t s) { return s != 0; });
    return player.muted[channel] != 0 || (anySolo && player.solo[channel] == 0);
}

// Puts the player's mute, solo and sound choices on the play.
void applyChoices(const Player& player, PlayState& play) {
    // muted is sized to the module's channel count, so the note channels after them keep their own
    // mute state and are never touched by mute or solo.
    for (std::size_t c = 0; c < play.voices.voices.size() && c < player.muted.size(); ++c) {
        setVoiceMuted(play.voices.voices[c], channelSilenced(player, c));
    }
    // applySound also recomputes the frames per tick if the tempo factor has changed, so it runs
    // after the mute states are set.
    applySound(play, player.sound);
}

// Stereo separation: each frame's mid kept, its side scaled by percent / 100.
void separate(float* mix, std::int32_t frames, std::int32_t percent) {
    // Worked example: left 1, right 0 gives mid 0.5 and side 0.5 × factor. At 0 % both sides
    // become 0.5 (mono). At 100 % they stay 1 and 0. At 200 % they become 1.5 and -0.5.
    const float factor = static_cast<float>(percent) / 100.0f;
    for (std::int32_t k = 0; k < frames; ++k) {
        const float left = mix[2 * k];
        const float right = mix[2 * k + 1];
        const float mid = (left + right) * 0.5f;
        const float side = (left - right) * 0.5f * factor;
        mix[2 * k] = mid + side;
        mix[2 * k + 1] = mid - side;
    }
}

// Mixes the next engine block at `gain`.
void mixNextBlock(PlayState& play, float gain) {
    const std::int32_t frames = play.blockFrames;
    float* mix = play.mix.data();
    // mixPlay adds into the buffer, so the buffer is cleared first or the previous block would
    // sound again.
    std::fill_n(mix, frames * 2, 0.0f);
    mixPlay(play, mix, frames);
    if (play.sound.separation != 100) {
        separate(mix, frames, play.sound.separation);
    }
    // Gain is applied to the floats before conversion, so both renders carry it: the float render
    // reads play.mix and the 16-bit render reads play.block.
    if (gain != 1.0f) {
        std::for_each(mix, mix + frames * 2, [gain](float& value) { value *= gain; });
    }
    convertBlock(play.block.data(), mix, frames);
    // startPlay sets blockStart to -blockFrames, so the first block mixed starts at song frame 0.
    play.blockStart += frames;
    // A used count of 0 means the whole new block is still waiting to be handed out.
    play.blockUsed = 0;
}

// Finds the peak absolute sample value over up to 65 elements, ending at the play position
// (clamped to the sample's last element). It scales that peak by the louder of the voice's two
// current levels and caps the result at 255. For example, a peak of 16384 at level 256 gives 16384
// × 256 / 32768 = 128.
std::uint8_t channelLevel(const Voice& voice) {
    const Sample* sample = voice.sample;
    // An empty sample would make length - 1 wrap around, so it reads as level 0 along with a
    // missing sample or missing data.
    if (!sample || !sample->data || sample->length == 0) return 0;
    const std::uint32_t end = std::min(voice.positionInt, sample->length - 1);
    const std::uint32_t begin = end >= levelWindow ? end - levelWindow : 0;
    std::int32_t peak = 0;
    for (std::uint32_t i = begin; i <= end; ++i) {
        peak = std::max(peak, std::abs(static_cast<std::int32_t>(sample->data[i])));
    }
    const std::int32_t level = std::max(voice.currentLeft, voice.currentRight);
    return static_cast<std::uint8_t>(std::min(255, peak * level / 32768));
}

// Records where the play is at output frame streamFrame. Hold player.mutex.
void takeSnapshot(Player& player, std::int64_t streamFrame, std::int64_t songFrame) {
    const PlayState& play = *player.state;
    Snapshot& shot = player.snapshots[player.nextSnapshot];
    // The ring overwrites its oldest entry: with 64 slots, the 65th snapshot lands in slot 0
    // again.
    player.nextSnapshot = (player.nextSnapshot + 1) % player.snapshots.size();
    shot.streamFrame = streamFrame;
    shot.songFrame = songFrame;
    for (std::size_t c = 0; c < shot.channels.size(); ++c) {
        ChannelMeter& meter = shot.channels[c];
        meter = ChannelMeter{};
        meter.silenced = channelSilenced(player, c) ? 1 : 0;
        // Meter slots past the play's channels keep only the silenced flag; the rest of the meter
        // stays at its defaults.
        if (c >= play.channels.size()) continue;
        const Channel& channel = play.channels[c];
        const Voice& voice = play.voices.voices[c];
        const bool sounding = voice.sample != nullptr;
        // Note and instrument are counted from 1, with 0 meaning the voice has no sample;
        // noteIndex 47 reads as 48.
        meter.note = sounding ? static_cast<std::uint8_t>(channel.noteIndex + 1) : 0;
        meter.instrument = sounding ? static_cast<std::uint8_t>(channel.instrumentIndex + 1) : 0;
        // Volume is clamped to 0..64 and panning to 0..255 so that both fit the byte-sized meter
        // fields.
        meter.volume = static_cast<std::uint8_t>(std::clamp(channel.volume, 0, 64));
        meter.panning = static_cast<std::uint8_t>(std::clamp(channel.panning, 0, 255));
        meter.level = channelLevel(voice);
    }
}

// Mixes the next block once the one handed out is used up, so that the ticks of the next frame are
// known to positions.
void mixAhead(PlayState& play, float gain) {
    // After a seek places the cursor at the end of a block, this mixes the next block, as a pulled
    // handOut would have. Positions then see the ticks of the next frame.
    if (play.blockUsed == play.blockFrames && !playEnded(play)) mixNextBlock(play, gain);
}

// Hands out frames as producePlay does, recording a snapshot for every block mixed. Pulled (`ahead`),
// it mixes the next block as soon as one is used up, so that the position of the next frame is
// known exactly. Hold player.mutex.
template <typename Take> std::int64_t handOut(Player& player, std::int64_t frames, bool ahead, Take take) {
    PlayState& play = *player.state;
    std::int64_t done = 0;
    // Each mix records a snapshot that pairs the output frame where the new block starts being
    // handed out with that block's song frame.
    while (done < frames && !playEnded(play)) {
        if (play.blockUsed == play.blockFrames) {
            mixNextBlock(play, player.gain);
            takeSnapshot(player, player.streamFrames, play.blockStart);
            continue;
        }
        // n is limited by the request, by what is left of the block and, once the end is known, by
        // the distance to the end. At 44100 Hz a block has 884 frames. With 100 used, a request of
        // 1000 and the end 500 frames ahead, n is min(1000, 784) = 784, then 500.
        std::int64_t n = std::min<std::int64_t>(frames - done, play.blockFrames - play.blockUsed);
        if (play.watch.endFrame >= 0) n = std::min(n, play.watch.endFrame - playCursor(play));
        // take receives the offset into the caller's buffer, the offset into the block, and the
        // frame count.
        take(done, play.blockUsed, n);
        player.streamFrames += n;
        play.blockUsed += static_cast<std::int32_t>(n);
        done += n;
        if (ahead && play.blockUsed == play.blockFrames && !playEnded(play)) {
            mixNextBlock(play, player.gain);
            takeSnapshot(player, player.streamFrames, play.blockStart);
        }
    }
    // This is less than frames only when the song ended within the call.
    return done;
}

// Silences the notes played over the song: a seek leaves them behind.
void endNotes(PlayState& play) {
    // Note slot n drives channel songChannels + n. Each one is stopped, reset to a fresh channel
    // bound to its own voice again, and its slot cleared so that no pending cell plays after the
    // seek.
    for (std::size_t n = 0; n < play.notes.size(); ++n) {
        const std::size_t c = static_cast<std::size_t>(play.songChannels) + n;
        stopVoice(play.voices, static_cast<std::int32_t>(c));
        play.channels[c] = Channel{};
        play.channels[c].voiceIndex = static_cast<std::int32_t>(c);
        play.notes[n] = NoteSlot{};
    }
}

// A play at the module's start with the player's silencing, made away from the renders.
std::unique_ptr<PlayState> freshPlay(Player& player) {
    // The new play is not yet shared, so it is built without the lock; only reading the mute, solo
    // and sound choices takes player.mutex.
    auto play = std::make_unique<PlayState>();
    startPlay(*play, player.module, player.rate, player.loops);
    std::lock_guard lock(player.mutex);
    applyChoices(player, *play);
    return play;
}

// Puts the worked-out play in place of the one rendering; the old one goes after the lock.
void swapIn(Player& player, std::unique_ptr<PlayState>& play) {
    std::lock_guard lock(player.mutex);
    // After the swap the caller's pointer holds the old play, so it is freed when the caller
    // returns, outside the lock.
    player.state.swap(play);
    // Mute and solo may have changed while the target was worked out unlocked, so they are applied
    // to the new play again.
    applyChoices(player, *player.state);
    // This snapshot maps the current output frame to the new song position, so positions and
    // meters count from the seek.
    takeSnapshot(player, player.streamFrames, playCursor(*player.state));
}

// Forgets the snapshots of another output: the player's frames are counted from `streamFrame` on.
void rebaseStream(Player& player, std::int64_t streamFrame) {
    for (Snapshot& shot : player.snapshots) {
        // Snapshots with a stream frame of -1 are skipped by playerPosition and playerChannels,
        // since the old frames count another output.
        shot.streamFrame = -1;
    }
    player.streamFrames = streamFrame;
    takeSnapshot(player, streamFrame, playCursor(*player.state));
}

float currentGain(Player& player) {
    // setPlayerGain writes the gain under player.mutex, so it is read under the same lock.
    std::lock_guard lock(player.mutex);
    return player.gain;
}

} // namespace

std::int32_t blockFramesFor(std::int32_t rate) {
    // Adding 3 and clearing the low two bits rounds up to a multiple of 4: 44100 Hz gives 882 →
    // 885 & ~3 = 884, and 48000 Hz gives 960, unchanged.
    return (rate * blockMilliseconds / 1000 + 3) & ~3;
}

void startPlay(PlayState& play, const Module& module, std::int32_t rate, std::int32_t passes) {
    // The play is reset to its defaults first, so only the fields set below differ from a fresh
    // PlayState.
    play = PlayState{};
    play.module = &module;
    // Song channels are clamped to 0..voiceCount, and note channels take what voices remain, at
    // most noteChannelCount. With 8 song channels, the notes get min(noteChannelCount, voiceCount
    // - 8) channels.
    const auto songChannels =
        static_cast<std::size_t>(std::clamp<std::int32_t>(module.channelCount, 0, voiceCount));
    const std::size_t channels =
        songChannels +
        static_cast<std::size_t>(std::min<std::int32_t>(noteChannelCount, voiceCount - songChannels));
    play.songChannels = static_cast<std::int32_t>(songChannels);
    play.notes.assign(channels - songChannels, NoteSlot{});
    play.globalVolume = module.initialGlobalVolume;
    play.globalVolumeSlide = 0;
    play.nextOrderPosition = -1;
    play.nextRow = -1;
    play.speed = module.defaultSpeed;
    play.row = 0;
    play.orderPosition = 0;
    play.samplesLeft = 0;
    play.tick = 0;
    play.patternDelay = 0;
    // The voice pool must exist before setTempo, which reads voices.outputRate.
    play.voices = makeVoicePool(static_cast<std::int32_t>(channels), rate);
    setTempo(play, module.defaultBpm);
    play.channels.assign(channels, Channel{});
    for (std::size_t c = 0; c < channels; ++c) {
        play.channels[c].voiceIndex = static_cast<std::int32_t>(c);
        // Channels the module gives no start panning for keep Channel's default.
        if (c < module.startPanning.size()) play.channels[c].panning = module.startPanning[c];
    }
    // Each instrument's finetunes are copied into the play, so an E5x changes only this play;
    // empty sample slots read 0.
    play.finetunes.assign(static_cast<std::size_t>(std::max<std::int32_t>(module.instrumentCount, 0)), {});
    for (std::size_t i = 0; i < play.finetunes.size(); ++i) {
        const Instrument& instrument = module.instruments[i];
        for (std::size_t s = 0; s < maxSamplesPerInstrument; ++s) {
            play.finetunes[i][s] = instrument.samples[s] ? instrument.samples[s]->finetune : 0;
        }
    }
    startWatch(play.watch, passes);
    // Sized here, so that no tick allocates.
    play.watch.loopCounts.assign(songChannels, 0);
    play.blockFrames = blockFramesFor(rate);
    play.mix.assign(static_cast<std::size_t>(play.blockFrames) * 2, 0.0f);
    play.block.assign(static_cast<std::size_t>(play.blockFrames) * 2, 0);
    // blockStart of -blockFrames with the block fully used puts the cursor at 0 and makes the
    // first hand-out mix a block.
    play.blockStart = -play.blockFrames;
    play.blockUsed = play.blockFrames;
}

void setTempo(PlayState& play, std::int32_t bpm) {
    // A tempo of 0 has no frame count: keep the one in force.
    if (bpm <= 0) {
        return;
    }
    play.bpm = bpm;
    // The frames per tick depend on the output rate, the bpm and the sound options' tempo factor.
    play.samplesPerTick = framesPerTick(play.voices.outputRate, bpm, play.sound.tempoFactor);
}

void playTick(PlayState& play) {
    SongEndWatch& watch = play.watch;
    const Module& module = *play.module;
    const bool rowTick = play.tick == 0;
    // Taken before the tick: the row it is about to play, with the loop counts before the row runs.
    if (rowTick && watch.endFrame < 0) {
        SongPosition upcoming = play;
        enterRow(module, upcoming);
        for (std::size_t c = 0; c < watch.loopCounts.size(); ++c) {
            watch.loopCounts[c] = static_cast<std::uint8_t>(std::clamp(play.channels[c].loopCount, 0, 255));
        }
        if (rowEndsSong(watch.counter, upcoming.orderPosition, upcoming.row, watch.loopCounts)) {
            // The song then ends at this tick's first frame, before that row plays.
            watch.endFrame = watch.frames;
        }
    }
    // The tick is kept because replayTick advances play.tick; the mark records the tick that was
    // played.
    const std::int32_t tick = play.tick;
    replayTick(play);
    if (watch.endFrame < 0) {
        const std::int32_t order = play.orderPosition;
        // An order position outside the table is marked with pattern 0.
        const bool inTable = order >= 0 && order < orderTableSize;
        const std::int32_t pattern = inTable ? module.orderTable[static_cast<std::size_t>(order)] : 0;
        markTick(watch,
                 TickMark{watch.frames, order, pattern, play.row, tick, play.speed, play.bpm, rowTick});
    }
    // This advances by at least one frame, matching mixPlay, so the watch's frames stay in step
    // with the mixed frames.
    watch.frames += std::max(play.samplesPerTick, 1);
}

void mixPlay(PlayState& play, float* mix, std::int32_t frames) {
    // samplesLeft carries the rest of a tick across calls, so ticks fall on the same frames
    // however the output is split into blocks.
    std::int32_t left = play.samplesLeft;
    std::int32_t done = 0;
    while (done < frames) {
        if (left <= 0) {
            playTick(play);
            // A tick lasts at least one frame, whatever the tempo says.
            left = std::max(play.samplesPerTick, 1);
        }
        const std::int32_t n = std::min(left, frames - done);
        mixVoices(mix + static_cast<std::ptrdiff_t>(done) * 2, play.voices, n);
        done += n;
        left -= n;
    }
    play.samplesLeft = left;
}

std::int64_t playCursor(const PlayState& play) {
    return play.blockStart + play.blockUsed;
}

bool playEnded(const PlayState& play) {
    // The play never counts as ended while the end frame is still unknown (negative).
    return play.watch.endFrame >= 0 && playCursor(play) >= play.watch.endFrame;
}

std::int64_t producePlay(PlayState& play, std::int16_t* destination, std::int64_t frames, float gain) {
    std::int64_t done = 0;
    while (done < frames && !playEnded(play)) {
        if (play.blockUsed == play.blockFrames) {
            mixNextBlock(play, gain);
            continue;
        }
        std::int64_t n = std::min<std::int64_t>(frames - done, play.blockFrames - play.blockUsed);
        if (play.watch.endFrame >= 0) n = std::min(n, play.watch.endFrame - playCursor(play));
        // A null destination only moves the cursor; seekPlayerFrame uses this to play up to its
        // target silently.
        if (destination) {
            std::copy_n(play.block.data() + static_cast<std::ptrdiff_t>(play.blockUsed) * 2, n * 2,
                        destination + done * 2);
        }
        play.blockUsed += static_cast<std::int32_t>(n);
        done += n;
    }
    return done;
}

bool findOrder(PlayState& play, std::int32_t order, float gain, std::int64_t frameLimit) {
    const SongEndWatch& watch = play.watch;
    // The marks form a ring of `size` entries indexed by ticks % size, where ticks counts every
    // mark made.
    const auto size = static_cast<std::int64_t>(watch.marks.size());
    std::int64_t checked = watch.ticks;
    std::int64_t found = -1;
    while (found < 0 && !playEnded(play) && play.blockStart < frameLimit) {
        mixNextBlock(play, gain);
        // The block is marked fully used so that the next round mixes the block after it.
        play.blockUsed = play.blockFrames;
        // Only marks added since the last block are checked, and none older than the ring still
        // holds.
        for (std::int64_t i = std::max(checked, watch.ticks - size); i < watch.ticks && found < 0; ++i) {
            const TickMark& mark = watch.marks[static_cast<std::size_t>(i % size)];
            if (mark.rowTick && mark.orderPosition == order) found = mark.frame;
        }
        checked = watch.ticks;
    }
    if (found < 0) return false;
    // The match comes from a tick of the block just mixed, so the cursor moves inside that block
    // to the row's first frame.
    play.blockUsed = static_cast<std::int32_t>(found - play.blockStart);
    return true;
}

std::unique_ptr<Player> createPlayer(const Module& module, std::int32_t rate, std::int32_t loops) {
    try {
        // A bad_alloc from any allocation below makes the whole creation return null.
        auto player = std::make_unique<Player>(module, rate, loops);
        const auto channels = static_cast<std::size_t>(std::max<std::int32_t>(module.channelCount, 0));
        player->muted.assign(channels, 0);
        player->solo.assign(channels, 0);
        // 64 snapshots cover a device ring of up to 50 blocks with room to spare.
        player->snapshots.resize(snapshotCount);
        for (Snapshot& shot : player->snapshots) {
            shot.channels.assign(channels, ChannelMeter{});
        }
        player->state = std::make_unique<PlayState>();
        startPlay(*player->state, module, rate, passesFor(loops));
        // The first snapshot maps output frame 0 to song frame 0, for meters before any block is
        // mixed.
        takeSnapshot(*player, 0, 0);
        return player;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::int64_t renderPlayerFloat(Player& player, float* destination, std::int64_t frames) {
    std::lock_guard lock(player.mutex);
    // A player on a device is rendered only by that device; -1 tells the caller so.
    if (player.device) return -1;
    const PlayState& play = *player.state;
    return handOut(player, frames, true, [&](std::int64_t done, std::int32_t used, std::int64_t n) {
        const float* source = play.mix.data() + static_cast<std::ptrdiff_t>(used) * 2;
        // The mix is on a 16-bit scale, so it is scaled to about ±1: 16384 becomes 0.5.
        std::transform(source, source + n * 2, destination + done * 2,
                       [](float value) { return value * (1.0f / 32768.0f); });
    });
}

std::int64_t renderPlayer(Player& player, std::int16_t* destination, std::int64_t frames) {
    std::lock_guard lock(player.mutex);
    if (player.device) return -1;
    const PlayState& play = *player.state;
    return handOut(player, frames, true, [&](std::int64_t done, std::int32_t used, std::int64_t n) {
        std::copy_n(play.block.data() + static_cast<std::ptrdiff_t>(used) * 2, n * 2, destination + done * 2);
    });
}

void renderPlayerInto(Player& player, float* mix, std::int32_t frames, std::int64_t streamFrame) {
    std::lock_guard lock(player.mutex);
    // Snapshots taken in this block use the device's own frame count.
    player.streamFrames = streamFrame;
    const PlayState& play = *player.state;
    const std::int64_t done =
        handOut(player, frames, false, [&](std::int64_t at, std::int32_t used, std::int64_t n) {
            const float* source = play.mix.data() + static_cast<std::ptrdiff_t>(used) * 2;
            float* target = mix + at * 2;
            for (std::int64_t k = 0; k < n * 2; ++k) {
                target[k] += source[k];
            }
        });
    // Silence once the song has ended: the device's frames go on.
    player.streamFrames += frames - done;
}

PlayerResult seekPlayerFrame(Player& player, std::int64_t frame) {
    // The limit is checked before any lock: at 44100 Hz it is 4 × 3600 × 44100 = 635,040,000
    // frames.
    if (frame > maxSeekSeconds * player.rate) return PlayerResult::Range;
    std::lock_guard control(player.controlMutex);
    std::unique_ptr<PlayState> play;
    float gain = 1.0f;
    {
        std::lock_guard lock(player.mutex);
        gain = player.gain;
        // A forward seek plays on from a copy of the current play; any other seek starts from the
        // module's start, since a play only moves forward.
        if (frame >= playCursor(*player.state)) play = std::make_unique<PlayState>(*player.state);
    }
    if (!play) play = freshPlay(player);
    endNotes(*play);
    producePlay(*play, nullptr, frame - playCursor(*play), gain);
    // A short count means the song ended before the target; the copy is dropped and the playing
    // state is left as it was.
    if (playCursor(*play) != frame) return PlayerResult::Range;
    mixAhead(*play, gain);
    swapIn(player, play);
    return PlayerResult::Ok;
}

PlayerResult seekPlayerOrder(Player& player, std::int32_t order) {
    std::lock_guard control(player.controlMutex);
    std::unique_ptr<PlayState> play = freshPlay(player);
    const float gain = currentGain(player);
    // The search gives up after maxSeekSeconds of song, measured at the player's rate.
    if (!findOrder(*play, order, gain, maxSeekSeconds * player.rate)) return PlayerResult::Range;
    mixAhead(*play, gain);
    swapIn(player, play);
    return PlayerResult::Ok;
}

void restartPlayer(Player& player) {
    std::lock_guard control(player.controlMutex);
    std::unique_ptr<PlayState> play = freshPlay(player);
    swapIn(player, play);
}

std::uint32_t playNote(Player& player, const PatternCell& cell) {
    std::lock_guard lock(player.mutex);
    PlayState& play = *player.state;
    // Ids run from 1 to 0x7fffffff, so 0 is never handed out, and stopNote ignores it.
    const std::uint32_t id = static_cast<std::uint32_t>(++player.notesStarted % 0x7fffffff) + 1;
    // Without note channels the id is still returned, but nothing plays.
    if (play.notes.empty()) return id;
    // A slot is free when no cell waits in it and its voice has no sample or has faded to 0.
    const auto idle = [&](std::size_t n) {
        const Channel& channel = play.channels[static_cast<std::size_t>(play.songChannels) + n];
        return !play.notes[n].hasPending &&
               (play.voices.voices[static_cast<std::size_t>(channel.voiceIndex)].sample == nullptr ||
                channel.fadeoutVolume == 0);
    };
    // The first free slot is taken; if none is free, the slot whose note started longest ago is
    // replaced.
    std::size_t chosen = 0;
    for (std::size_t n = 0; n < play.notes.size(); ++n) {
        if (idle(n)) {
            chosen = n;
            break;
        }
        if (play.notes[n].started < play.notes[chosen].started) chosen = n;
    }
    play.notes[chosen] = NoteSlot{cell, true, id, player.notesStarted};
    return id;
}

void stopNote(Player& player, std::uint32_t id) {
    std::lock_guard lock(player.mutex);
    for (NoteSlot& slot : player.state->notes) {
        // The matching slot queues a key-off cell, so the note is released on its next tick rather
        // than cut.
        if (slot.id == id && id != 0) {
            slot.pending = PatternCell{keyOffNote, 0, 0, 0, 0};
            slot.hasPending = true;
        }
    }
}

void setPlayerMuted(Player& player, std::int32_t channel, bool muted) {
    std::lock_guard lock(player.mutex);
    // The caller checks the channel index; the change reaches the voices at once through
    // applyChoices.
    player.muted[static_cast<std::size_t>(channel)] = muted ? 1 : 0;
    applyChoices(player, *player.state);
}

void setPlayerSolo(Player& player, std::int32_t channel, bool solo) {
    std::lock_guard lock(player.mutex);
    player.solo[static_cast<std::size_t>(channel)] = solo ? 1 : 0;
    applyChoices(player, *player.state);
}

void setPlayerGain(Player& player, float gain) {
    std::lock_guard lock(player.mutex);
    player.gain = gain;
}

void applySound(PlayState& play, const SoundOptions& sound) {
    // The old tempo factor is compared before play.sound is overwritten.
    const bool newTempo = sound.tempoFactor != play.sound.tempoFactor;
    play.sound = sound;
    play.voices.interpolation = sound.interpolation;
    // Cents become a frequency factor of 2^(cents / 1200): 1200 gives 2.0 and -1200 gives 0.5.
    play.voices.pitchFactor = sound.pitchCents == 0 ? 1.0 : std::exp2(sound.pitchCents / 1200.0);
    if (newTempo) {
        // The frames per tick are recomputed at the current bpm with the new factor.
        setTempo(play, play.bpm);
    }
}

PlayerPosition playerPosition(Player& player, std::int64_t heardStream) {
    const PlayState& play = *player.state;
    PlayerPosition position;
    std::int64_t frame = playCursor(play);
    if (heardStream >= 0) {
        const Snapshot* best = nullptr;
        // This takes the latest snapshot at or before the heard frame. With a snapshot at stream
        // 1000 and song 5000, heard frame 1300 gives song frame 5300; with no snapshot, 0.
        for (const Snapshot& shot : player.snapshots) {
            if (shot.streamFrame >= 0 && shot.streamFrame <= heardStream &&
                (!best || shot.streamFrame >= best->streamFrame)) {
                best = &shot;
            }
        }
        frame = best ? best->songFrame + (heardStream - best->streamFrame) : 0;
    }
    const std::int64_t end = play.watch.endFrame;
    // Positions past the end stop at the end frame and report ended.
    if (end >= 0 && frame >= end) {
        frame = end;
        position.ended = true;
    }
    position.frame = std::max<std::int64_t>(frame, 0);
    if (play.watch.ticks > 0) {
        position.mark = tickMarkAt(play.watch, position.frame);
    } else {
        // Before the first tick: the start.
        const Module& module = *play.module;
        position.mark.pattern = module.orderTable[0];
        position.mark.speed = module.defaultSpeed;
        position.mark.bpm = module.defaultBpm;
    }
    return position;
}

void playerChannels(Player& player, std::int64_t heardStream, ChannelMeter* meters, std::int32_t count) {
    // A negative heard frame means the latest output frame handed out.
    const std::int64_t stream = heardStream >= 0 ? heardStream : player.streamFrames;
    const Snapshot* best = nullptr;
    for (const Snapshot& shot : player.snapshots) {
        if (shot.streamFrame >= 0 && shot.streamFrame <= stream &&
            (!best || shot.streamFrame >= best->streamFrame)) {
            best = &shot;
        }
    }
    for (std::int32_t c = 0; c < count; ++c) {
        meters[c] = best ? best->channels[static_cast<std::size_t>(c)] : ChannelMeter{};
    }
}

void setPlayerDevice(Player& player, Device* device, const DeviceHooks* hooks, std::int64_t streamFrame) {
    std::lock_guard lock(player.mutex);
    player.device = device;
    // Hooks are kept only along with a device, so playerHeardFrame and leaveDevice see both or
    // neither.
    player.deviceHooks = device ? hooks : nullptr;
    rebaseStream(player, streamFrame);
}

void leaveDevice(Player& player) {
    Device* device = nullptr;
    const DeviceHooks* hooks = nullptr;
    {
        // Both are copied under the lock, and detach is called after it is released, since the
        // device takes its blockMutex, which comes before mutex in the lock order.
        std::lock_guard lock(player.mutex);
        device = player.device;
        hooks = player.deviceHooks;
    }
    if (device && hooks) hooks->detach(*device, player);
}

std::int64_t playerHeardFrame(const Player& player) {
    // This is -1 unless both a device and its hooks are set.
    return player.device && player.deviceHooks ? player.deviceHooks->heardFrame(*player.device) : -1;
}
