// The public C interface (include/tarnwick/xm.h): song handles, loading with warnings, song
// information, and the one player that hands out the engine's blocks in pieces.
#include "tarnwick/xm.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "music/audio_output.h"
#include "music/channel.h"
#include "music/module_load.h"
#include "music/player.h"
#include "music/resource_stream.h"
#include "music/song_end_watch.h"
#include "music/stream.h"
#include "platform/error.h"

// This deleter lets a unique_ptr release a Song through freeSong.
struct SongFreer {
    void operator()(Song* song) const { freeSong(song); }
};

struct TxmSong {
    std::unique_ptr<Song, SongFreer> song;
    std::vector<std::string> warnings;
    std::vector<TxmWarningKind> warningKinds;
    // muted and solo are sized to the channel count at load, so they are indexed by channel
    // number.
    std::vector<std::uint8_t> muted; // per channel
    std::vector<std::uint8_t> solo;
    float gain = 1.0f;
    // Each sample's finetune as loaded: E5x changes it while the song plays, and every start
    // puts it back, so a restart or a seek backwards plays what a fresh load would.
    std::vector<std::int8_t> loadedFinetunes;
};

namespace {

// These are the rates that txmStart and txmGetLength accept.
constexpr std::int32_t lowestRate = 4000;
constexpr std::int32_t highestRate = 96000;
// These are the gain bounds in decibels for txmSetGain.
constexpr double lowestGain = -60.0;
constexpr double highestGain = 24.0;
// The module file is read whole; the engine's streams address 2 GiB, real modules a few MB.
constexpr std::int64_t maxModuleBytes = std::int64_t{1} << 30;
// A seek renders everything before its target: this bounds the wait on a song that never ends.
constexpr std::int64_t maxSeekSeconds = 4 * 3600;
// Snapshots of the state per block: the ring of the threaded output holds 20 blocks.
constexpr std::size_t snapshotCount = 32;
// Elements of the sample looked at, back from the play position, for a channel's level.
constexpr std::uint32_t levelWindow = 64;
// A key-off cell is reported through the C API with this note instead of the engine's keyOffNote.
constexpr std::int32_t keyOffCellNote = 97;

// Lock order: apiMutex, then loadMutex, then the audio output's blockMutex. handleMutex is taken
// alone.
std::mutex apiMutex;
// txmStart holds this while it installs memory streams and opens the output.
std::mutex loadMutex;
std::mutex handleMutex;
// Every handle that has loaded and has not yet been freed. isLive checks membership, so a pointer
// never returned by a load, or already freed, is refused and not dereferenced.
std::unordered_set<const TxmSong*> liveSongs;

bool isLive(const TxmSong* song) {
    std::lock_guard lock(handleMutex);
    return song && liveSongs.count(song) != 0;
}

// The state of the song at one point of the output, for positions and meters.
struct Snapshot {
    // -1 marks a slot never filled; currentSnapshot skips such slots.
    std::int64_t streamFrame = -1; // frame of the output (the caller's or the ring's)
    std::int64_t songFrame = 0;    // the song's frame at that point
    std::int32_t order = 0;
    std::int32_t pattern = 0;
    std::int32_t row = 0;
    std::int32_t speed = 0;
    std::int32_t bpm = 0;
    // txmStart sizes this to the song's channel count, so takeSnapshot only overwrites entries.
    std::vector<TxmChannelState> channels;
};

// The one player. Fields the audio thread reads are changed with blockMutex held.
struct Player {
    // Null while nothing plays; only this handle answers playingSong with TxmOk.
    TxmSong* current = nullptr;
    TxmOutput output = TxmOutputPull;
    std::int32_t rate = 0;
    // 0 plays for ever (see beginSong).
    std::int32_t loops = 1;
    bool playing = false; // false while the song is being (re)started: the source then gives silence
    SongEndWatch watch;
    // This buffer holds blockFrames × 2 floats, left and right interleaved, before conversion into
    // block.
    std::unique_ptr<float[]> mix;
    std::vector<std::int16_t> block; // the engine block being handed out
    std::int32_t blockFrames = 0;
    std::int64_t blockStart = 0; // the song frame of block[0]
    std::int32_t blockUsed = 0;  // frames of it handed out; blockFrames: a new one is due
    // Output frames handed out. Silence filled by threadedSource is counted; frames skipped by a
    // seek, where produce gets no destination, are not.
    std::int64_t streamFrames = 0;
    // This is off while seeks render, so the snapshot ring keeps what is heard.
    bool recordSnapshots = true;
    std::vector<Snapshot> snapshots = std::vector<Snapshot>(snapshotCount);
    // The ring slot the next snapshot overwrites, which is the oldest.
    std::size_t nextSnapshot = 0;
};

Player player;
// The reason the last txmStart could not open the device.
std::string deviceError;

// The song frame of the next frame to be handed out. For example, blockStart 2048 with blockUsed
// 100 gives 2148.
std::int64_t cursorFrame() {
    return player.blockStart + player.blockUsed;
}

// The cursor read from outside the audio thread's block.
std::int64_t lockedCursorFrame() {
    std::lock_guard lock(audioOutput.blockMutex);
    return cursorFrame();
}

bool songEnded() {
    // An endFrame below 0 means the end is not yet known, so the song counts as still playing.
    return player.watch.endFrame >= 0 && cursorFrame() >= player.watch.endFrame;
}

bool channelSilenced(const TxmSong& song, std::int32_t channel) {
    const auto c = static_cast<std::size_t>(channel);
    const bool anySolo =
        std::any_of(song.solo.begin(), song.solo.end(), [](std::uint8_t s) { return s != 0; });
    // Mute always wins. Once any channel is soloed, only soloed channels sound; for example, solo
    // on 2 and 5 silences every other channel.
    return song.muted[c] != 0 || (anySolo && song.solo[c] == 0);
}

// Puts the song's mute and solo choices on its voices. Hold blockMutex.
void applySilencing(const TxmSong& song) {
    // Without an open output there are no voices; the choices stay in the handle and beginSong
    // applies them.
    if (!audioOutput.voices) return;
    for (std::int32_t c = 0; c < song.song->channelCount; ++c) {
        // Voice c is the voice of channel c.
        setVoiceMuted(audioOutput.voices[c], channelSilenced(song, c));
    }
}

std::uint8_t channelLevel(const Voice& voice) {
    const Sample* sample = voice.sample;
    // No sample, no data or an empty sample reads as level 0.
    if (!sample || !sample->data || sample->length == 0) return 0;
    // The position can lie past the last element, so the window ends at length - 1.
    const std::uint32_t end = std::min(voice.positionInt, sample->length - 1);
    // The window covers end - 64 to end inclusive, or starts at element 0 near the sample's start.
    const std::uint32_t begin = end >= levelWindow ? end - levelWindow : 0;
    std::int32_t peak = 0;
    for (std::uint32_t i = begin; i <= end; ++i) {
        peak = std::max(peak, std::abs(static_cast<std::int32_t>(sample->data[i])));
    }
    const std::int32_t level = std::max(voice.currentLeft, voice.currentRight);
    // The peak is scaled by the louder applied level over 32768. For example, a peak of 16384 at
    // level 255 gives 127, and a peak of 32768 at level 255 gives 255.
    return static_cast<std::uint8_t>(std::min(255, peak * level / 32768));
}

// Records where the song is at output frame streamFrame (the song at songFrame). Hold blockMutex.
void takeSnapshot(std::int64_t streamFrame, std::int64_t songFrame) {
    // A song must be current.
    const TxmSong& handle = *player.current;
    const Song& song = *handle.song;
    Snapshot& shot = player.snapshots[player.nextSnapshot];
    // The ring wraps, so the oldest of the 32 slots is reused.
    player.nextSnapshot = (player.nextSnapshot + 1) % player.snapshots.size();
    shot.streamFrame = streamFrame;
    shot.songFrame = songFrame;
    const RowMark mark = rowMarkAt(player.watch, songFrame);
    shot.order = mark.orderPosition;
    shot.pattern = mark.pattern;
    shot.row = mark.row;
    shot.speed = song.speed;
    shot.bpm = song.bpm;
    for (std::int32_t c = 0; c < song.channelCount; ++c) {
        TxmChannelState& state = shot.channels[static_cast<std::size_t>(c)];
        state = TxmChannelState{};
        state.silenced = channelSilenced(handle, c) ? 1 : 0;
        // Without channels or voices only the silenced flag is set and the rest stays zero.
        if (!song.channels || !audioOutput.voices) continue;
        const Channel& channel = song.channels[c];
        const Voice& voice = audioOutput.voices[c];
        const bool sounding = voice.sample != nullptr;
        // Note and instrument are stored + 1 and reported only while the voice has a sample, so 0
        // means nothing sounds.
        state.note = sounding ? static_cast<std::uint8_t>(channel.noteIndex + 1) : 0;
        state.instrument = sounding ? static_cast<std::uint8_t>(channel.instrumentIndex + 1) : 0;
        // Volume and panning are clamped into the 8-bit fields of the C state.
        state.volume = static_cast<std::uint8_t>(std::clamp(channel.volume, 0, 64));
        state.panning = static_cast<std::uint8_t>(std::clamp(channel.panning, 0, 255));
        state.level = channelLevel(voice);
    }
}

// Mixes the next engine block, exactly as the audio output fills a ring block. Hold blockMutex.
void mixNextBlock() {
    const std::int32_t frames = player.blockFrames;
    float* mix = player.mix.get();
    // The mix starts from zero on every block.
    std::fill_n(mix, frames * 2, 0.0f);
    mixSongs(mix, frames);
    const float gain = player.current->gain;
    // At a gain of exactly 1 the multiply is skipped; txmSetGain stores 1 exactly for 0 dB.
    if (gain != 1.0f) {
        std::for_each(mix, mix + frames * 2, [gain](float& value) { value *= gain; });
    }
    convertBlock(player.block.data(), mix, frames);
    // After this the block covers song frames blockStart to blockStart + frames - 1. Because
    // beginSong sets blockStart to -blockFrames, the first block starts at frame 0.
    player.blockStart += frames;
    player.blockUsed = 0;
    // The snapshot pairs the output frame where block[0] will go out with the song frame of
    // block[0].
    if (player.recordSnapshots) takeSnapshot(player.streamFrames, player.blockStart);
}

// Hands out up to `frames` frames of the song into destination (none: silently, for seeks) and
// returns how many; fewer only at the song's end. Hold blockMutex.
std::int64_t produce(std::int16_t* destination, std::int64_t frames) {
    std::int64_t done = 0;
    while (done < frames && !songEnded()) {
        // Once a block is used up the next one is mixed, then the loop runs again.
        if (player.blockUsed == player.blockFrames) {
            mixNextBlock();
            continue;
        }
        std::int64_t n = std::min<std::int64_t>(frames - done, player.blockFrames - player.blockUsed);
        // No frame past the song's end is handed out. For example, endFrame 10000 with the cursor
        // at 9990 allows at most 10.
        if (player.watch.endFrame >= 0) n = std::min(n, player.watch.endFrame - cursorFrame());
        // With no destination only the cursor moves, so the output clock in streamFrames stays
        // where it is during seeks.
        if (destination) {
            std::copy_n(player.block.data() + static_cast<std::ptrdiff_t>(player.blockUsed) * 2, n * 2,
                        destination + done * 2);
            player.streamFrames += n;
        }
        player.blockUsed += static_cast<std::int32_t>(n);
        done += n;
    }
    return done;
}

// The threaded output's ring blocks: the song's frames, then silence once it has ended.
void threadedSource(std::int16_t* destination, std::int32_t frameCount) {
    std::int64_t done = 0;
    // While the song is being restarted, playing is false and the whole block is silence.
    if (player.playing) done = produce(destination, frameCount);
    std::fill(destination + done * 2, destination + std::int64_t{frameCount} * 2, std::int16_t{0});
    // produce has already counted the copied frames; only the silence is added, so streamFrames
    // moves by frameCount.
    player.streamFrames += frameCount - done;
}

// Calls visit(sample, index) for every sample the song owns, numbered in order.
template <typename Visit> void forEachSample(Song& song, Visit visit) {
    // One running index spans all instruments in the same order every time. This keeps the
    // positions of loadedFinetunes that loadBytes fills matched with the samples that beginSong
    // restores.
    std::size_t index = 0;
    for (std::int32_t i = 0; i < song.instrumentCount; ++i) {
        const Instrument& instrument = song.instruments[i];
        for (std::int32_t s = 0; s < instrument.sampleCount; ++s)
            visit(*instrument.samples[static_cast<std::size_t>(s)], index++);
    }
}

// Puts the current song back at its start: engine state, voices, end watch, block. Called without
// blockMutex; the caller holds apiMutex.
bool beginSong() {
    TxmSong& handle = *player.current;
    {
        std::lock_guard lock(audioOutput.blockMutex);
        // The audio thread gives silence from here until the reset below is complete.
        player.playing = false;
        unwatchSongEnd(*handle.song);
        forEachSample(*handle.song, [&](Sample& sample, std::size_t index) {
            sample.finetune = handle.loadedFinetunes[index];
        });
        // Passes wanted: 0 for ever is as many as a pass counter can hold.
        watchSongEnd(*handle.song, player.watch,
                     player.loops == 0 ? std::numeric_limits<std::int32_t>::max() : player.loops);
    }
    // This runs with blockMutex released. On failure playing stays false, so the source keeps
    // giving silence.
    if (!startSong(handle.song.get())) return false;
    std::lock_guard lock(audioOutput.blockMutex);
    resetVoices();
    applySilencing(handle);
    // These values put the cursor at frame 0 and make the next produce mix at once. For example,
    // blockFrames 1024 gives -1024 + 1024 = 0.
    player.blockStart = -player.blockFrames;
    player.blockUsed = player.blockFrames;
    player.playing = true;
    return true;
}

// Renders silently up to song frame `target`, from the start when it lies behind. False when
// the song ends first (the position is then at the end).
bool advanceTo(std::int64_t target) {
    // A target behind the cursor restarts the song; a target ahead renders on from where the song
    // is.
    if (target < lockedCursorFrame() && !beginSong()) return false;
    std::lock_guard lock(audioOutput.blockMutex);
    // The skipped blocks take no snapshots; one snapshot is taken at the landing point below.
    player.recordSnapshots = false;
    produce(nullptr, target - cursorFrame());
    player.recordSnapshots = true;
    // This is false when the song ended first; the cursor then sits at the end.
    const bool reached = cursorFrame() == target;
    takeSnapshot(player.streamFrames, cursorFrame());
    return reached;
}

// The snapshot for the frame now heard (threaded output) or next handed out (pull), and that
// output frame; none before the first. Hold blockMutex.
const Snapshot* currentSnapshot(std::int64_t& stream) {
    // For the pull output, the frame next handed out is the frame that counts.
    stream = player.streamFrames;
    if (player.output != TxmOutputPull) {
        // What is heard trails what is handed to the ring by the ring's length.
        const auto played = static_cast<std::int64_t>(platform::waveOutPosition(audioOutput.device) / 4);
        // For example, 10000 frames played with a ring of 4096 gives output frame 5904. Early on
        // the result is held at 0.
        stream = std::max<std::int64_t>(0, played - audioOutput.ringFrames);
    }
    const Snapshot* best = nullptr;
    // Of the filled slots at or before the output frame, the latest one is chosen.
    for (const Snapshot& shot : player.snapshots) {
        if (shot.streamFrame >= 0 && shot.streamFrame <= stream &&
            (!best || shot.streamFrame >= best->streamFrame)) {
            best = &shot;
        }
    }
    return best;
}

// Mixes on from the start until a row of order entry `order` starts and puts the cursor there;
// false when the song ends first. Hold blockMutex.
bool findOrder(std::int32_t order) {
    player.recordSnapshots = false;
    // The limit counts song frames from the start, because findOrder is only called right after
    // beginSong.
    const std::int64_t limit = maxSeekSeconds * player.rate;
    const SongEndWatch& watch = player.watch;
    const auto size = static_cast<std::int64_t>(watch.marks.size());
    std::int64_t checkedTicks = 0;
    std::int64_t found = -1;
    while (found < 0 && !songEnded() && player.blockStart < limit) {
        mixNextBlock();
        // Each block is marked as fully used, so the cursor sits at its end while the search goes
        // on.
        player.blockUsed = player.blockFrames;
        // marks is a ring of size entries out of the rowTicks recorded. Only the last size entries
        // are searched, and none already checked. For example, size 64, rowTicks 100 and
        // checkedTicks 30 start at 36.
        for (std::int64_t i = std::max(checkedTicks, watch.rowTicks - size); i < watch.rowTicks && found < 0;
             ++i) {
            const RowMark& mark = watch.marks[static_cast<std::size_t>(i % size)];
            // The first row mark of that order gives the target frame.
            if (mark.orderPosition == order) found = mark.frame;
        }
        checkedTicks = watch.rowTicks;
    }
    player.recordSnapshots = true;
    if (found < 0) return false;
    // The cursor is moved back inside the last block. For example, blockStart 4096 with found 4200
    // gives blockUsed 104.
    player.blockUsed = static_cast<std::int32_t>(found - player.blockStart);
    takeSnapshot(player.streamFrames, cursorFrame());
    return true;
}

void stopPlayback() {
    // This does nothing when no song is current. Callers hold apiMutex, not blockMutex.
    if (!player.current) return;
    TxmSong& handle = *player.current;
    closeAudioOutput();
    stopSong(handle.song.get());
    unwatchSongEnd(*handle.song);
    player.playing = false;
    player.current = nullptr;
}

bool validRate(std::int32_t rate) {
    return rate >= lowestRate && rate <= highestRate;
}

TxmResult playingSong(const TxmSong* song) {
    // An unknown handle is an argument error; a known handle that is not current is a state error.
    if (!isLive(song)) return TxmErrorArgument;
    return player.current == song ? TxmOk : TxmErrorState;
}

void copyText(char* destination, std::size_t size, const std::string& text) {
    if (!destination || size == 0) return;
    // The text is cut to size - 1 and always ends in a zero. For example, size 8 turns "no path
    // given" into "no path". A null destination or a size of 0 writes nothing.
    const std::size_t n = std::min(size - 1, text.size());
    std::memcpy(destination, text.data(), n);
    destination[n] = '\0';
}

// A fixed name field of the file: up to the first zero, trailing spaces dropped.
template <std::size_t N> void copyName(char* destination, const std::array<char, N>& field) {
    std::size_t n = 0;
    while (n < N && field[n] != '\0')
        ++n;
    while (n > 0 && field[n - 1] == ' ')
        --n;
    // The destination needs room for N + 1 bytes. For example, "Intro  " followed by zeroes
    // becomes "Intro".
    std::memcpy(destination, field.data(), n);
    destination[n] = '\0';
}

TxmResult loadBytes(const std::uint8_t* bytes, std::size_t size, TxmSong** result, std::string& error) {
    if (size > static_cast<std::size_t>(maxModuleBytes)) {
        error = "the module is larger than 1 GiB";
        return TxmErrorModule;
    }
    auto handle = std::make_unique<TxmSong>();
    std::string truncation;
    // The loader fills truncation when it read past the end of the bytes.
    handle->song.reset(loadModuleBytes(std::span<const std::uint8_t>(bytes, size), error, truncation));
    if (!handle->song) {
        // Only the text of the error tells an allocation failure apart from a bad module.
        return error.find("out of memory") != std::string::npos ? TxmErrorMemory : TxmErrorModule;
    }
    // The loader reads zeroes past the file's end; the module still plays, so this is a warning.
    if (!truncation.empty()) {
        handle->warnings.push_back(truncation);
        handle->warningKinds.push_back(TxmWarningTruncated);
    }
    const auto channels = static_cast<std::size_t>(handle->song->channelCount);
    handle->muted.assign(channels, 0);
    handle->solo.assign(channels, 0);
    forEachSample(*handle->song,
                  [&](Sample& sample, std::size_t) { handle->loadedFinetunes.push_back(sample.finetune); });
    std::lock_guard lock(handleMutex);
    // The handle becomes live only after every step above has succeeded. Release then gives
    // ownership to the caller until txmFree.
    liveSongs.insert(handle.get());
    *result = handle.release();
    return TxmOk;
}

// Reads a whole module file, or says in `reason` why it cannot: missing, a folder, empty, too
// large, unreadable.
TxmResult readModuleFile(const char* path, std::vector<std::uint8_t>& bytes, std::string& reason) {
    std::error_code failure;
    const std::filesystem::path file(path);
    // A failed status call is not reported here; any type other than not-found and directory goes
    // on to fopen.
    const std::filesystem::file_status status = std::filesystem::status(file, failure);
    if (status.type() == std::filesystem::file_type::not_found) {
        reason = "no such file";
        return TxmErrorFile;
    }
    if (status.type() == std::filesystem::file_type::directory) {
        reason = "is a directory, not an XM file";
        return TxmErrorFile;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(path, "rb"), std::fclose);
    if (!stream) {
        reason = std::string("cannot be read: ") + std::strerror(errno);
        return TxmErrorFile;
    }
    try {
        std::uint8_t chunk[65536];
        for (;;) {
            const std::size_t n = std::fread(chunk, 1, sizeof chunk, stream.get());
            bytes.insert(bytes.end(), chunk, chunk + n);
            // A short read ends the loop at end of file or on an error; ferror below tells the two
            // apart.
            if (n < sizeof chunk) break;
            // The size is checked after each full chunk, so reading stops at most 64 KiB past 1
            // GiB.
            if (static_cast<std::int64_t>(bytes.size()) > maxModuleBytes) {
                reason = "is larger than 1 GiB, too large for an XM module";
                return TxmErrorModule;
            }
        }
    } catch (const std::bad_alloc&) {
        reason = "out of memory while reading";
        return TxmErrorMemory;
    }
    if (std::ferror(stream.get())) {
        reason = std::string("cannot be read: ") + std::strerror(errno);
        return TxmErrorFile;
    }
    if (bytes.empty()) {
        reason = "is empty, not an XM file";
        return TxmErrorModule;
    }
    return TxmOk;
}

} // namespace

extern "C" {

const char* txmResultText(std::int32_t result) {
    switch (result) {
    case TxmOk:
        return "no error";
    case TxmErrorArgument:
        return "a null pointer, an unknown song or a value out of range";
    case TxmErrorFile:
        return "the file cannot be opened or read";
    case TxmErrorModule:
        return "not an XM module the engine can play";
    case TxmErrorMemory:
        return "out of memory";
    case TxmErrorState:
        return "the song is not playing in an output that allows this";
    case TxmErrorDevice:
        return "no audio device can be opened";
    case TxmErrorRange:
        return "the song never reaches that point";
    default:
        return "unknown result code";
    }
}

TxmResult txmLoadMemory(const void* bytes, size_t size, TxmSong** song, char* error, size_t errorSize) {
    if (!song) return TxmErrorArgument;
    *song = nullptr;
    // A null pointer with size 0 is allowed and reaches the loader as an empty span.
    if (!bytes && size != 0) {
        copyText(error, errorSize, "no bytes given");
        return TxmErrorArgument;
    }
    std::string reason;
    // Only a bad_alloc can leave the result unassigned, so the default is the memory error.
    TxmResult result = TxmErrorMemory;
    try {
        result = loadBytes(static_cast<const std::uint8_t*>(bytes), size, song, reason);
    } catch (const std::bad_alloc&) {
        reason = "out of memory while loading the module";
    }
    if (result != TxmOk) copyText(error, errorSize, reason);
    return result;
}

TxmResult txmLoadFile(const char* path, TxmSong** song, char* error, size_t errorSize) {
    if (!song) return TxmErrorArgument;
    *song = nullptr;
    if (!path) {
        copyText(error, errorSize, "no path given");
        return TxmErrorArgument;
    }
    std::vector<std::uint8_t> bytes;
    std::string reason;
    const TxmResult read = readModuleFile(path, bytes, reason);
    if (read != TxmOk) {
        copyText(error, errorSize, reason);
        return read;
    }
    // The loaded bytes go through the same path as a load from memory, including its size check
    // and its handling of memory errors.
    return txmLoadMemory(bytes.data(), bytes.size(), song, error, errorSize);
}

TxmResult txmFree(TxmSong* song) {
    std::lock_guard api(apiMutex);
    {
        std::lock_guard lock(handleMutex);
        // The handle leaves liveSongs before it is freed, so other calls reject it from here on,
        // and only one txmFree of the same pointer succeeds.
        if (!song || liveSongs.erase(song) == 0) return TxmErrorArgument;
    }
    // A song that is playing is stopped before it is freed.
    if (player.current == song) stopPlayback();
    // Deleting the handle frees its song through SongFreer.
    const std::unique_ptr<TxmSong> owner(song);
    return TxmOk;
}

std::int32_t txmWarningCount(const TxmSong* song) {
    return isLive(song) ? static_cast<std::int32_t>(song->warnings.size()) : 0;
}

const char* txmWarningText(const TxmSong* song, std::int32_t index, TxmWarningKind* kind) {
    if (!isLive(song) || index < 0 || index >= static_cast<std::int32_t>(song->warnings.size()))
        return nullptr;
    if (kind) *kind = song->warningKinds[static_cast<std::size_t>(index)];
    return song->warnings[static_cast<std::size_t>(index)].c_str();
}

TxmResult txmGetSongInfo(const TxmSong* song, TxmSongInfo* info) {
    if (!isLive(song) || !info) return TxmErrorArgument;
    const Song& s = *song->song;
    *info = TxmSongInfo{};
    copyName(info->title, s.title);
    copyName(info->tracker, s.trackerName);
    info->channels = s.channelCount;
    info->orders = s.songLength;
    info->patterns = s.patternCount;
    info->instruments = s.instrumentCount;
    info->restartOrder = s.restartPosition;
    info->defaultSpeed = s.defaultSpeed;
    info->defaultBpm = s.defaultBpm;
    info->linearFrequencies = (s.songFlags & linearFrequencyFlag) != 0 ? 1 : 0;
    info->formatVersion = s.formatVersion;
    return TxmOk;
}

TxmResult txmGetInstrumentInfo(const TxmSong* song, std::int32_t instrument, TxmInstrumentInfo* info) {
    // Instrument numbers start at 1 here; sample numbers below start at 0 within the instrument.
    if (!isLive(song) || !info || instrument < 1 || instrument > song->song->instrumentCount) {
        return TxmErrorArgument;
    }
    const Instrument& source = song->song->instruments[instrument - 1];
    *info = TxmInstrumentInfo{};
    copyName(info->name, source.name);
    info->samples = source.sampleCount;
    info->volumeEnvelope = (source.volumeType & EnvelopeOn) != 0 ? 1 : 0;
    info->panningEnvelope = (source.panningType & EnvelopeOn) != 0 ? 1 : 0;
    return TxmOk;
}

TxmResult txmGetSampleInfo(const TxmSong* song, std::int32_t instrument, std::int32_t sample,
                           TxmSampleInfo* info) {
    if (!isLive(song) || !info || instrument < 1 || instrument > song->song->instrumentCount) {
        return TxmErrorArgument;
    }
    const Instrument& owner = song->song->instruments[instrument - 1];
    if (sample < 0 || sample >= owner.sampleCount) return TxmErrorArgument;
    const Sample& source = *owner.samples[static_cast<std::size_t>(sample)];
    *info = TxmSampleInfo{};
    copyName(info->name, source.name);
    info->length = source.length;
    // Loop bounds are reported only for forward and ping-pong loops; any other mode reads as 0 and
    // 0.
    const bool looped = source.loopMode == LoopForward || source.loopMode == LoopPingPong;
    info->loopStart = looped ? source.loopStart : 0;
    info->loopLength = looped ? source.loopLength : 0;
    info->pingPong = source.loopMode == LoopPingPong ? 1 : 0;
    info->volume = source.volume;
    info->finetune = source.finetune;
    info->relativeNote = source.relativeNote;
    info->panning = source.panning;
    info->bits = source.fileBits;
    return TxmOk;
}

TxmResult txmGetLength(const TxmSong* song, std::int32_t rate, std::int32_t loops, std::int64_t* frames) {
    // Here loops must be 1 to 1000; txmStart's 0 for ever is refused. The scan runs with no frame
    // limit.
    if (!isLive(song) || !frames || !validRate(rate) || loops < 1 || loops > 1000) return TxmErrorArgument;
    const SongScan scan = scanSong(*song->song, rate, loops, std::numeric_limits<std::int64_t>::max());
    *frames = scan.frames;
    return TxmOk;
}

TxmResult txmGetPatternRows(const TxmSong* song, std::int32_t pattern, std::int32_t* rows) {
    if (!isLive(song) || !rows || pattern < 0 || pattern >= song->song->patternCount) return TxmErrorArgument;
    *rows = song->song->patterns[pattern].rows;
    return TxmOk;
}

TxmResult txmGetPatternRow(const TxmSong* song, std::int32_t pattern, std::int32_t row, TxmCell* cells,
                           std::int32_t count) {
    if (!isLive(song) || !cells || count < 0 || pattern < 0 || pattern >= song->song->patternCount) {
        return TxmErrorArgument;
    }
    const Song& s = *song->song;
    const Pattern& source = s.patterns[pattern];
    // A pattern without cells is refused like a row out of range.
    if (row < 0 || row >= source.rows || !source.cells) return TxmErrorArgument;
    // At most the song's channel count is copied. For example, count 4 on an 8-channel song fills
    // 4 cells.
    const std::int32_t n = std::min<std::int32_t>(count, s.channelCount);
    const PatternCell* rowCells =
        &source.cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(s.channelCount)];
    for (std::int32_t c = 0; c < n; ++c) {
        const PatternCell& cell = rowCells[c];
        cells[c] = TxmCell{static_cast<std::uint8_t>(cell.note == keyOffNote ? keyOffCellNote : cell.note),
                           cell.instrument, cell.volumeColumn, cell.effectType, cell.effectParameter};
    }
    return TxmOk;
}

TxmResult txmGetOrderPattern(const TxmSong* song, std::int32_t order, std::int32_t* pattern) {
    if (!isLive(song) || !pattern || order < 0 || order >= song->song->songLength) return TxmErrorArgument;
    *pattern = song->song->orderTable[static_cast<std::size_t>(order)];
    return TxmOk;
}

TxmResult txmStart(TxmSong* song, std::int32_t rate, TxmOutput output, std::int32_t loops) {
    std::lock_guard api(apiMutex);
    if (!isLive(song) || !validRate(rate) || loops < 0 ||
        (output != TxmOutputPull && output != TxmOutputDevice && output != TxmOutputSilent)) {
        return TxmErrorArgument;
    }
    // Whatever was playing stops, even another handle, since there is one player.
    stopPlayback();
    const platform::WaveOutBackend backend = output == TxmOutputPull     ? platform::WaveOutBackend::Offline
                                             : output == TxmOutputDevice ? platform::WaveOutBackend::Device
                                                                         : platform::WaveOutBackend::Silent;
    // The buffers are allocated before the output opens, so running out of memory leaves no device
    // open.
    try {
        const std::int32_t frames = blockFramesFor(rate);
        player.mix = std::make_unique<float[]>(static_cast<std::size_t>(frames) * 2);
        player.block.assign(static_cast<std::size_t>(frames) * 2, 0);
        for (Snapshot& shot : player.snapshots) {
            shot = Snapshot{};
            // Sizing each snapshot's channels here lets takeSnapshot fill them under blockMutex
            // without allocating.
            shot.channels.assign(static_cast<std::size_t>(song->song->channelCount), TxmChannelState{});
        }
    } catch (const std::bad_alloc&) {
        return TxmErrorMemory;
    }
    {
        // The output needs stream callbacks installed, which loads change.
        std::lock_guard load(loadMutex);
        useMemoryStreams();
        // The last error is cleared so deviceError holds only this attempt's reason.
        platform::setLastError({});
        if (!openAudioOutput(rate, backend)) {
            deviceError = platform::lastError();
            closeAudioOutput();
            return TxmErrorDevice;
        }
    }
    {
        std::lock_guard lock(audioOutput.blockMutex);
        player.current = song;
        player.output = output;
        player.rate = rate;
        player.loops = loops;
        player.playing = false;
        player.blockFrames = blockFramesFor(rate);
        player.streamFrames = 0;
        player.nextSnapshot = 0;
        player.recordSnapshots = true;
        // Threaded outputs pull blocks through threadedSource; the pull output is driven only by
        // txmRender.
        if (output != TxmOutputPull) audioOutput.blockSource = threadedSource;
    }
    if (!beginSong()) {
        stopPlayback();
        return TxmErrorArgument;
    }
    std::lock_guard lock(audioOutput.blockMutex);
    // The first snapshot ties output frame 0 to song frame 0, so a position is available before
    // the first block.
    takeSnapshot(0, 0);
    return TxmOk;
}

const char* txmDeviceErrorText(void) {
    // Holds the reason from the latest failed txmStart; a start that succeeds leaves it as it was.
    return deviceError.c_str();
}

TxmResult txmStop(TxmSong* song) {
    std::lock_guard api(apiMutex);
    const TxmResult state = playingSong(song);
    if (state != TxmOk) return state;
    stopPlayback();
    return TxmOk;
}

TxmResult txmSetPaused(TxmSong* song, std::int32_t paused) {
    std::lock_guard api(apiMutex);
    const TxmResult state = playingSong(song);
    if (state != TxmOk) return state;
    // The pull output has no device to pause.
    if (player.output == TxmOutputPull) return TxmErrorState;
    // The ring stands still with the device, so the audio thread refills nothing until it moves on.
    platform::waveOutPause(audioOutput.device, paused != 0);
    return TxmOk;
}

std::int32_t txmRender(TxmSong* song, std::int16_t* frames, std::int32_t frameCount) {
    std::lock_guard api(apiMutex);
    const TxmResult state = playingSong(song);
    if (state != TxmOk) return state;
    if (!frames || frameCount < 0) return TxmErrorArgument;
    if (player.output != TxmOutputPull) return TxmErrorState;
    std::lock_guard lock(audioOutput.blockMutex);
    // The result is either a TxmResult code from the checks above or the frame count. The count is
    // below frameCount only at the song's end; a frameCount of 0 gives 0.
    return static_cast<std::int32_t>(produce(frames, frameCount));
}

TxmResult txmSeekFrame(TxmSong* song, std::int64_t frame) {
    std::lock_guard api(apiMutex);
    const TxmResult state = playingSong(song);
    if (state != TxmOk) return state;
    if (frame < 0) return TxmErrorArgument;
    // This is refused without rendering. For example, at rate 44100 the limit is 635,040,000
    // frames.
    if (frame > maxSeekSeconds * player.rate) return TxmErrorRange;
    const std::int64_t before = lockedCursorFrame();
    if (advanceTo(frame)) return TxmOk;
    // On failure the song goes back to where it was, which means a restart and a silent render up
    // to that frame.
    advanceTo(before);
    return TxmErrorRange;
}

TxmResult txmSeekOrder(TxmSong* song, std::int32_t order) {
    std::lock_guard api(apiMutex);
    const TxmResult state = playingSong(song);
    if (state != TxmOk) return state;
    if (order < 0 || order >= song->song->songLength) return TxmErrorArgument;
    const std::int64_t before = lockedCursorFrame();
    // The song always restarts, because findOrder searches from the start.
    if (!beginSong()) return TxmErrorState;
    bool found = false;
    {
        std::lock_guard lock(audioOutput.blockMutex);
        found = findOrder(order);
    }
    if (found) return TxmOk;
    // When the order is never reached, the earlier position is rendered back.
    advanceTo(before);
    return TxmErrorRange;
}

TxmResult txmRestart(TxmSong* song) {
    std::lock_guard api(apiMutex);
    const TxmResult state = playingSong(song);
    if (state != TxmOk) return state;
    if (!beginSong()) return TxmErrorState;
    platform::waveOutPause(audioOutput.device, false);
    std::lock_guard lock(audioOutput.blockMutex);
    // The output frame now being handed out is tied to song frame 0.
    takeSnapshot(player.streamFrames, 0);
    return TxmOk;
}

TxmResult txmGetPosition(TxmSong* song, TxmPosition* position) {
    std::lock_guard api(apiMutex);
    const TxmResult state = playingSong(song);
    if (state != TxmOk) return state;
    if (!position) return TxmErrorArgument;
    if (player.output == TxmOutputDevice && audioOutputLost()) return TxmErrorDevice;
    std::lock_guard lock(audioOutput.blockMutex);
    std::int64_t stream = 0;
    const Snapshot* shot = currentSnapshot(stream);
    *position = TxmPosition{};
    if (!shot) return TxmOk;
    // Frames since the snapshot are added to its song frame. For example, a snapshot at output
    // 1000 and song 5000, read at output 1300, gives song frame 5300.
    std::int64_t frame = shot->songFrame + (stream - shot->streamFrame);
    const std::int64_t end = player.watch.endFrame;
    // Past the end the frame stays at the end and ended is set.
    if (end >= 0 && frame >= end) {
        frame = end;
        position->ended = 1;
    }
    position->frame = frame;
    position->seconds = static_cast<double>(frame) / player.rate;
    position->order = shot->order;
    position->pattern = shot->pattern;
    position->row = shot->row;
    position->speed = shot->speed;
    position->bpm = shot->bpm;
    return TxmOk;
}

TxmResult txmGetChannelStates(TxmSong* song, TxmChannelState* states, std::int32_t count) {
    std::lock_guard api(apiMutex);
    const TxmResult state = playingSong(song);
    if (state != TxmOk) return state;
    if (!states || count < 0) return TxmErrorArgument;
    std::lock_guard lock(audioOutput.blockMutex);
    std::int64_t stream = 0;
    const Snapshot* shot = currentSnapshot(stream);
    const std::int32_t n = std::min<std::int32_t>(count, song->song->channelCount);
    for (std::int32_t c = 0; c < n; ++c) {
        // Before the first snapshot every state reads as zero.
        states[c] = shot ? shot->channels[static_cast<std::size_t>(c)] : TxmChannelState{};
    }
    return TxmOk;
}

TxmResult txmSetChannelMuted(TxmSong* song, std::int32_t channel, std::int32_t muted) {
    std::lock_guard api(apiMutex);
    if (!isLive(song) || channel < 0 || channel >= song->song->channelCount) return TxmErrorArgument;
    std::lock_guard lock(audioOutput.blockMutex);
    // The choice is stored even when the song is not playing; beginSong applies it at the next
    // start.
    song->muted[static_cast<std::size_t>(channel)] = muted != 0 ? 1 : 0;
    if (player.current == song) applySilencing(*song);
    return TxmOk;
}

TxmResult txmSetChannelSolo(TxmSong* song, std::int32_t channel, std::int32_t solo) {
    std::lock_guard api(apiMutex);
    if (!isLive(song) || channel < 0 || channel >= song->song->channelCount) return TxmErrorArgument;
    std::lock_guard lock(audioOutput.blockMutex);
    song->solo[static_cast<std::size_t>(channel)] = solo != 0 ? 1 : 0;
    if (player.current == song) applySilencing(*song);
    return TxmOk;
}

TxmResult txmSetGain(TxmSong* song, double decibels) {
    std::lock_guard api(apiMutex);
    // The negated range test also refuses NaN.
    if (!isLive(song) || !(decibels >= lowestGain && decibels <= highestGain)) return TxmErrorArgument;
    std::lock_guard lock(audioOutput.blockMutex);
    // Decibels become an amplitude factor of 10^(dB/20). For example, -6 dB is about 0.501 and +6
    // dB is about 1.995; 0 dB is stored as exactly 1.
    song->gain = decibels == 0.0 ? 1.0f : static_cast<float>(std::pow(10.0, decibels / 20.0));
    return TxmOk;
}

} // extern "C"
