// The public C interface (include/tarnwick/xm.h) over the engine's objects: modules, players and the
// handles that name them.
#include "tarnwick/xm.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "music/api/handles.h"
#include "music/module/effect_codes.h"
#include "music/module/module_load.h"
#include "music/module/song_scan.h"
#include "music/player/output_format.h"
#include "music/player/player.h"

namespace {

// Gain limits in decibels for txmSetGain. The check there is written as the negation of the
// in-range test, so a NaN, which fails both comparisons, is refused as well.
constexpr double lowestGain = -60.0;
constexpr double highestGain = 24.0;
// The module file is read whole; the engine's streams address 2 GiB, real modules a few MB.
constexpr std::int64_t maxFileBytes = std::int64_t{1} << 30;
// The note value the C interface reports for a key-off cell. txmGetPatternRow swaps the engine's
// keyOffNote for this value, and every other note passes through as stored.
constexpr std::int32_t keyOffCellNote = 97;

// Writes at most size-1 bytes and always a closing zero. A null buffer or a size of 0 writes
// nothing. For example, a size of 4 with "no path given" leaves "no " and the zero.
void copyText(char* destination, std::size_t size, const std::string& text) {
    if (!destination || size == 0) return;
    const std::size_t n = std::min(size - 1, text.size());
    std::memcpy(destination, text.data(), n);
    destination[n] = '\0';
}

// A fixed name field of the file: up to the first zero, trailing spaces dropped.
template <std::size_t N> void copyName(char* destination, const std::array<char, N>& field) {
    // The length stops at the first zero, or at N when the field has none, so an unterminated
    // field is taken in full and the destination must hold N+1 bytes. For example, "Lead  "
    // followed by zeros becomes "Lead".
    std::size_t n = 0;
    while (n < N && field[n] != '\0')
        ++n;
    while (n > 0 && field[n - 1] == ' ')
        --n;
    std::memcpy(destination, field.data(), n);
    destination[n] = '\0';
}

// Reads a whole module file, or says in `reason` why it cannot: missing, a folder, empty, too
// large, unreadable.
TxmResult readModuleFile(const char* path, std::vector<std::uint8_t>& bytes, std::string& reason) {
    // The error_code overload of status does not throw. A failure other than not_found gives a
    // type of none and falls through to fopen, whose errno then supplies the reason.
    std::error_code failure;
    const std::filesystem::path file(path);
    const std::filesystem::file_status status = std::filesystem::status(file, failure);
    if (status.type() == std::filesystem::file_type::not_found) {
        reason = "no such file";
        return TxmErrorFile;
    }
    if (status.type() == std::filesystem::file_type::directory) {
        reason = "is a directory, not an XM file";
        return TxmErrorFile;
    }
    // fclose is bound to the stream, so it closes on every return below, including the size-limit
    // and out-of-memory exits.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(path, "rb"), std::fclose);
    if (!stream) {
        reason = std::string("cannot be read: ") + std::strerror(errno);
        return TxmErrorFile;
    }
    try {
        // A 64 KiB chunk buffer sits on the stack. For example, a 100,000-byte file is read as one
        // full chunk of 65,536 bytes and then 34,464 bytes, and that short read ends the loop.
        std::uint8_t chunk[65536];
        for (;;) {
            const std::size_t n = std::fread(chunk, 1, sizeof chunk, stream.get());
            bytes.insert(bytes.end(), chunk, chunk + n);
            // A short read ends the loop both at end of file and on a read error; ferror below
            // tells the two apart.
            if (n < sizeof chunk) break;
            // The test runs only after a full chunk, so the vector can pass the limit by up to one
            // chunk before it is refused. A file of exactly 1 GiB passes: the next read returns 0
            // and breaks the loop. An oversized file is reported as a module error, not a file
            // error.
            if (static_cast<std::int64_t>(bytes.size()) > maxFileBytes) {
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
    // An empty file gets here only after a single zero-byte read. It counts as a bad module, not
    // as a file error.
    if (bytes.empty()) {
        reason = "is empty, not an XM file";
        return TxmErrorModule;
    }
    return TxmOk;
}

// Used by txmGetLength and txmCreatePlayer. Both bounds are inclusive.
bool validRate(std::int32_t rate) {
    return rate >= lowestOutputRate && rate <= highestOutputRate;
}

// The module of a module handle, or none.
const Module* moduleOf(const TxmModule* handle, std::shared_ptr<ModuleObject>& keep) {
    // keep holds a share of the module object, so the raw pointer returned stays valid for the
    // caller's whole scope, even if another thread frees the handle meanwhile.
    keep = findObject<ModuleObject>(handle, HandleKind::Module);
    return keep ? keep->module.get() : nullptr;
}

std::shared_ptr<PlayerObject> playerOf(const TxmPlayer* handle) {
    // The lookup checks the kind, so a module or device handle passed as a player is refused here.
    return findObject<PlayerObject>(handle, HandleKind::Player);
}

// The player's sound options as they stand; the defaults for an unknown player.
SoundOptions soundOf(const TxmPlayer* handle) {
    // The options are copied under the player's mutex, so the caller gets one consistent set.
    // Because an unknown player yields the defaults, the numeric getters below check playerOf
    // first so that they can answer 0.
    const std::shared_ptr<PlayerObject> object = playerOf(handle);
    if (!object) return SoundOptions{};
    std::lock_guard lock(object->player->mutex);
    return object->player->sound;
}

// Lets each setter hand back TxmOk in a single return expression. changePlayerSound's own outcome
// is not looked at.
template <typename Change> TxmResult changeSound(Player& player, Change change) {
    changePlayerSound(player, change);
    return TxmOk;
}

// releaseHandle calls this under the registry lock. The count goes up in PlayerObject's
// constructor and down only in its destructor. So a module stays unfreeable while any player
// object exists, including one whose handle is already released but which a running call still
// holds.
bool hasNoPlayers(const void* object) {
    return static_cast<const ModuleObject*>(object)->players == 0;
}

} // namespace

extern "C" {

// Any value other than the listed codes gets "unknown result code".
const char* txmResultText(std::int32_t result) {
    switch (result) {
    case TxmOk:
        return "no error";
    case TxmErrorArgument:
        return "a null pointer, an unknown or freed handle, or a value out of range";
    case TxmErrorFile:
        return "the file cannot be opened or read";
    case TxmErrorModule:
        return "not an XM or MOD module the engine can play";
    case TxmErrorMemory:
        return "out of memory";
    case TxmErrorState:
        return "not now: the player is rendered by a device, or the module still has players";
    case TxmErrorDevice:
        return "no audio device can be opened";
    case TxmErrorRange:
        return "the song never reaches that point";
    default:
        return "unknown result code";
    }
}

std::uint32_t txmGetVersion(void) {
    // Major goes in bits 16 and up, minor in bits 8 to 15, patch in bits 0 to 7. For example,
    // 1.2.3 gives 0x010203, which is 66051. Each field fits only while minor and patch stay below
    // 256.
    return TXM_VERSION_MAJOR << 16 | TXM_VERSION_MINOR << 8 | TXM_VERSION_PATCH;
}

TxmResult txmLoadMemory(const void* bytes, size_t size, TxmModule** module, char* error, size_t errorSize) {
    if (!module) return TxmErrorArgument;
    *module = nullptr;
    // Null bytes with a size of 0 are let through and passed on to loadModule as an empty span.
    if (!bytes && size != 0) {
        copyText(error, errorSize, "no bytes given");
        return TxmErrorArgument;
    }
    // This is the same limit readModuleFile applies, so loading from memory and loading from a
    // file refuse the same sizes.
    if (size > static_cast<std::size_t>(maxFileBytes)) {
        copyText(error, errorSize, "the module is larger than 1 GiB");
        return TxmErrorModule;
    }
    std::string reason;
    try {
        auto object = std::make_shared<ModuleObject>();
        object->module =
            loadModule(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(bytes), size), reason);
        if (!object->module) {
            copyText(error, errorSize, reason);
            // The loader reports only a text. Finding "out of memory" in that text is the only way
            // its failure becomes TxmErrorMemory rather than TxmErrorModule.
            return reason.find("out of memory") != std::string::npos ? TxmErrorMemory : TxmErrorModule;
        }
        object->module->completeEffects = true; // the library's players play every effect
        // registerHandle takes the object by value. When it returns 0, the object is destroyed
        // with the parameter and the module freed, and a full registry is also reported here as
        // out of memory.
        const std::uintptr_t handle = registerHandle(HandleKind::Module, std::move(object));
        if (handle == 0) {
            copyText(error, errorSize, "out of memory for handles");
            return TxmErrorMemory;
        }
        *module = reinterpret_cast<TxmModule*>(handle);
        return TxmOk;
    } catch (const std::bad_alloc&) {
        copyText(error, errorSize, "out of memory while loading the module");
        return TxmErrorMemory;
    }
}

TxmResult txmLoadFile(const char* path, TxmModule** module, char* error, size_t errorSize) {
    if (!module) return TxmErrorArgument;
    *module = nullptr;
    if (!path) {
        copyText(error, errorSize, "no path given");
        return TxmErrorArgument;
    }
    std::vector<std::uint8_t> bytes;
    std::string reason;
    // The whole file is read into memory and then loaded through txmLoadMemory, so both paths
    // share the same size check and error texts. The byte copy goes when this call returns.
    const TxmResult read = readModuleFile(path, bytes, reason);
    if (read != TxmOk) {
        copyText(error, errorSize, reason);
        return read;
    }
    return txmLoadMemory(bytes.data(), bytes.size(), module, error, errorSize);
}

// A null handle decodes to kind 0, which no handle has, so it is refused with TxmErrorArgument. A
// module that still has players gives TxmErrorState and stays registered and usable.
TxmResult txmFreeModule(TxmModule* module) {
    bool refused = false;
    if (releaseHandle(reinterpret_cast<std::uintptr_t>(module), HandleKind::Module, hasNoPlayers, &refused)) {
        return TxmOk;
    }
    return refused ? TxmErrorState : TxmErrorArgument;
}

std::int32_t txmWarningCount(const TxmModule* module) {
    std::shared_ptr<ModuleObject> keep;
    const Module* m = moduleOf(module, keep);
    // An unknown handle counts as 0 warnings, not as an error.
    return m ? static_cast<std::int32_t>(m->warnings.size()) : 0;
}

const char* txmWarningText(const TxmModule* module, std::int32_t index, TxmWarningKind* kind) {
    std::shared_ptr<ModuleObject> keep;
    const Module* m = moduleOf(module, keep);
    // Indices run from 0 to the warning count minus 1. Anything else, or an unknown handle, gives
    // a null pointer.
    if (!m || index < 0 || index >= static_cast<std::int32_t>(m->warnings.size())) return nullptr;
    const ModuleWarning& warning = m->warnings[static_cast<std::size_t>(index)];
    if (kind) *kind = static_cast<TxmWarningKind>(warning.kind);
    // The module outlives the handle's last use only while it is not freed: the text is the caller's
    // until then.
    return warning.text.c_str();
}

TxmResult txmGetModuleInfo(const TxmModule* module, TxmModuleInfo* info) {
    std::shared_ptr<ModuleObject> keep;
    const Module* s = moduleOf(module, keep);
    if (!s || !info) return TxmErrorArgument;
    *info = TxmModuleInfo{};
    copyName(info->title, s->title);
    copyName(info->tracker, s->trackerName);
    info->channels = s->channelCount;
    info->orders = s->songLength;
    info->patterns = s->patternCount;
    info->instruments = s->instrumentCount;
    info->restartOrder = s->restartPosition;
    info->defaultSpeed = s->defaultSpeed;
    info->defaultBpm = s->defaultBpm;
    info->linearFrequencies = (s->songFlags & linearFrequencyFlag) != 0 ? 1 : 0;
    info->formatVersion = s->formatVersion;
    return TxmOk;
}

TxmResult txmGetInstrumentInfo(const TxmModule* module, std::int32_t instrument, TxmInstrumentInfo* info) {
    std::shared_ptr<ModuleObject> keep;
    const Module* s = moduleOf(module, keep);
    // Instruments are numbered from 1 in the interface but stored from 0, so instrument 1 reads
    // instruments[0].
    if (!s || !info || instrument < 1 || instrument > s->instrumentCount) return TxmErrorArgument;
    const Instrument& source = s->instruments[instrument - 1];
    *info = TxmInstrumentInfo{};
    copyName(info->name, source.name);
    info->samples = source.sampleCount;
    info->volumeEnvelope = (source.volumeType & EnvelopeOn) != 0 ? 1 : 0;
    info->panningEnvelope = (source.panningType & EnvelopeOn) != 0 ? 1 : 0;
    return TxmOk;
}

TxmResult txmGetSampleInfo(const TxmModule* module, std::int32_t instrument, std::int32_t sample,
                           TxmSampleInfo* info) {
    std::shared_ptr<ModuleObject> keep;
    const Module* s = moduleOf(module, keep);
    if (!s || !info || instrument < 1 || instrument > s->instrumentCount) return TxmErrorArgument;
    const Instrument& owner = s->instruments[instrument - 1];
    // Samples are numbered from 0 within their instrument, unlike instruments.
    if (sample < 0 || sample >= owner.sampleCount) return TxmErrorArgument;
    const Sample& source = *owner.samples[static_cast<std::size_t>(sample)];
    *info = TxmSampleInfo{};
    copyName(info->name, source.name);
    info->length = source.length;
    // Loop points are reported only for forward and ping-pong loops. Any other loop mode reports a
    // start and length of 0, whatever the sample stores.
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

TxmResult txmGetLength(const TxmModule* module, std::int32_t rate, std::int32_t loops, std::int64_t* frames) {
    std::shared_ptr<ModuleObject> keep;
    const Module* s = moduleOf(module, keep);
    // The loop count must be between 1 and 1000. The scan works from the module alone, with no
    // player, and passes no tempo factor, unlike txmGetPlayerLength, which passes the player's.
    if (!s || !frames || !validRate(rate) || loops < 1 || loops > 1000) return TxmErrorArgument;
    *frames = scanSong(*s, rate, loops, std::numeric_limits<std::int64_t>::max()).frames;
    return TxmOk;
}

TxmResult txmGetPatternRows(const TxmModule* module, std::int32_t pattern, std::int32_t* rows) {
    std::shared_ptr<ModuleObject> keep;
    const Module* s = moduleOf(module, keep);
    if (!s || !rows || pattern < 0 || pattern >= s->patternCount) return TxmErrorArgument;
    *rows = s->patterns[pattern].rows;
    return TxmOk;
}

TxmResult txmGetPatternRow(const TxmModule* module, std::int32_t pattern, std::int32_t row, TxmCell* cells,
                           std::int32_t count) {
    std::shared_ptr<ModuleObject> keep;
    const Module* s = moduleOf(module, keep);
    // A count of 0 is accepted and copies nothing.
    if (!s || !cells || count < 0 || pattern < 0 || pattern >= s->patternCount) return TxmErrorArgument;
    const Pattern& source = s->patterns[pattern];
    if (row < 0 || row >= source.rows || !source.cells) return TxmErrorArgument;
    // At most channelCount cells are written. For example, a count of 32 on an 8-channel module
    // fills cells[0] to cells[7] and leaves the rest of the buffer untouched.
    const std::int32_t n = std::min<std::int32_t>(count, s->channelCount);
    // Cells are stored row by row, with channelCount cells per row. For example, row 3 of an
    // 8-channel pattern starts at cell 24.
    const PatternCell* rowCells =
        &source.cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(s->channelCount)];
    for (std::int32_t c = 0; c < n; ++c) {
        const PatternCell& cell = rowCells[c];
        cells[c] = TxmCell{static_cast<std::uint8_t>(cell.note == keyOffNote ? keyOffCellNote : cell.note),
                           cell.instrument, cell.volumeColumn, cell.effectType, cell.effectParameter};
    }
    return TxmOk;
}

TxmResult txmGetOrderPattern(const TxmModule* module, std::int32_t order, std::int32_t* pattern) {
    std::shared_ptr<ModuleObject> keep;
    const Module* s = moduleOf(module, keep);
    // Order positions run from 0 to songLength-1. The pattern number is returned as the order
    // table holds it.
    if (!s || !pattern || order < 0 || order >= s->songLength) return TxmErrorArgument;
    *pattern = s->orderTable[static_cast<std::size_t>(order)];
    return TxmOk;
}

TxmResult txmFreePlayer(TxmPlayer* player) {
    // The object is fetched before the release. The shared reference keeps the player alive for
    // leaveDevice below, while the release stops any new lookup of the handle.
    const std::shared_ptr<PlayerObject> object = playerOf(player);
    if (!object ||
        !releaseHandle(reinterpret_cast<std::uintptr_t>(player), HandleKind::Player, nullptr, nullptr)) {
        return TxmErrorArgument;
    }
    leaveDevice(*object->player);
    return TxmOk;
}

TxmResult txmCreatePlayer(const TxmModule* module, std::int32_t rate, std::int32_t loops,
                          TxmPlayer** player) {
    if (!player) return TxmErrorArgument;
    *player = nullptr;
    // PlayerObject keeps this owner and raises its player count, so the module cannot be freed
    // while the player lives.
    std::shared_ptr<ModuleObject> owner = findObject<ModuleObject>(module, HandleKind::Module);
    // A loop count of 0 is accepted here, unlike txmGetLength. txmGetPlayerLength scans such a
    // player as a single loop.
    if (!owner || !validRate(rate) || loops < 0) return TxmErrorArgument;
    try {
        auto object = std::make_shared<PlayerObject>(owner);
        object->player = createPlayer(*owner->module, rate, loops);
        // A failed createPlayer is reported as memory. If registration then fails, the object's
        // destructor lowers the module's player count again.
        if (!object->player) return TxmErrorMemory;
        const std::uintptr_t handle = registerHandle(HandleKind::Player, std::move(object));
        if (handle == 0) return TxmErrorMemory;
        *player = reinterpret_cast<TxmPlayer*>(handle);
        return TxmOk;
    } catch (const std::bad_alloc&) {
        return TxmErrorMemory;
    }
}

std::int32_t txmRender(TxmPlayer* player, std::int16_t* frames, std::int32_t frameCount) {
    const std::shared_ptr<PlayerObject> object = playerOf(player);
    if (!object || !frames || frameCount < 0) return TxmErrorArgument;
    const std::int64_t done = renderPlayer(*object->player, frames, frameCount);
    // A negative result from the renderer is reported as TxmErrorState. Any other result is the
    // number of frames written.
    return done < 0 ? TxmErrorState : static_cast<std::int32_t>(done);
}

TxmResult txmSeekFrame(TxmPlayer* player, std::int64_t frame) {
    const std::shared_ptr<PlayerObject> object = playerOf(player);
    // A negative frame is an argument error. A frame the song never reaches gives TxmErrorRange.
    if (!object || frame < 0) return TxmErrorArgument;
    return seekPlayerFrame(*object->player, frame) == PlayerResult::Ok ? TxmOk : TxmErrorRange;
}

TxmResult txmSeekOrder(TxmPlayer* player, std::int32_t order) {
    const std::shared_ptr<PlayerObject> object = playerOf(player);
    // The order is checked against the song length of the module the player holds.
    if (!object || order < 0 || order >= object->module->module->songLength) return TxmErrorArgument;
    return seekPlayerOrder(*object->player, order) == PlayerResult::Ok ? TxmOk : TxmErrorRange;
}

TxmResult txmRestart(TxmPlayer* player) {
    const std::shared_ptr<PlayerObject> object = playerOf(player);
    if (!object) return TxmErrorArgument;
    restartPlayer(*object->player);
    return TxmOk;
}

TxmResult txmGetPosition(TxmPlayer* player, TxmPosition* position) {
    const std::shared_ptr<PlayerObject> object = playerOf(player);
    if (!object || !position) return TxmErrorArgument;
    Player& p = *object->player;
    // The position is taken at playerHeardFrame under the player's mutex. Seconds are frames
    // divided by the rate: 88,200 frames at 44,100 Hz gives 2.0.
    std::lock_guard lock(p.mutex);
    const PlayerPosition where = playerPosition(p, playerHeardFrame(p));
    *position = TxmPosition{};
    position->frame = where.frame;
    position->seconds = static_cast<double>(where.frame) / p.rate;
    position->order = where.mark.orderPosition;
    position->pattern = where.mark.pattern;
    position->row = where.mark.row;
    position->tick = where.mark.tick;
    position->speed = where.mark.speed;
    position->bpm = where.mark.bpm;
    position->ended = where.ended ? 1 : 0;
    return TxmOk;
}

TxmResult txmGetChannelStates(TxmPlayer* player, TxmChannelState* states, std::int32_t count) {
    const std::shared_ptr<PlayerObject> object = playerOf(player);
    if (!object || !states || count < 0) return TxmErrorArgument;
    Player& p = *object->player;
    // The count is clipped to the module's channels. The meters are filled under the lock and
    // copied to the caller's buffer only after the lock is dropped.
    const std::int32_t n = std::min<std::int32_t>(count, p.module.channelCount);
    std::vector<ChannelMeter> meters(static_cast<std::size_t>(std::max(n, 0)));
    {
        std::lock_guard lock(p.mutex);
        playerChannels(p, playerHeardFrame(p), meters.data(), n);
    }
    for (std::int32_t c = 0; c < n; ++c) {
        const ChannelMeter& m = meters[static_cast<std::size_t>(c)];
        states[c] = TxmChannelState{m.note, m.instrument, m.volume, m.level, m.panning, m.silenced};
    }
    return TxmOk;
}

TxmResult txmSetChannelMuted(TxmPlayer* player, std::int32_t channel, std::int32_t muted) {
    const std::shared_ptr<PlayerObject> object = playerOf(player);
    // Channels are numbered from 0 up to channelCount-1.
    if (!object || channel < 0 || channel >= object->player->module.channelCount) return TxmErrorArgument;
    setPlayerMuted(*object->player, channel, muted != 0);
    return TxmOk;
}

TxmResult txmSetChannelSolo(TxmPlayer* player, std::int32_t channel, std::int32_t solo) {
    const std::shared_ptr<PlayerObject> object = playerOf(player);
    if (!object || channel < 0 || channel >= object->player->module.channelCount) return TxmErrorArgument;
    setPlayerSolo(*object->player, channel, solo != 0);
    return TxmOk;
}

TxmResult txmSetGain(TxmPlayer* player, double decibels) {
    const std::shared_ptr<PlayerObject> object = playerOf(player);
    // The negated range test also refuses NaN. 0 dB maps exactly to 1.0, and any other value
    // becomes 10^(dB/20). For example, -60 dB gives 0.001, +6 dB gives about 1.995 and +24 dB
    // gives about 15.85.
    if (!object || !(decibels >= lowestGain && decibels <= highestGain)) return TxmErrorArgument;
    setPlayerGain(*object->player,
                  decibels == 0.0 ? 1.0f : static_cast<float>(std::pow(10.0, decibels / 20.0)));
    return TxmOk;
}

std::int32_t txmRenderFloat(TxmPlayer* player, float* frames, std::int32_t frameCount) {
    const std::shared_ptr<PlayerObject> object = playerOf(player);
    // Same checks and result mapping as txmRender, with float samples.
    if (!object || !frames || frameCount < 0) return TxmErrorArgument;
    const std::int64_t done = renderPlayerFloat(*object->player, frames, frameCount);
    return done < 0 ? TxmErrorState : static_cast<std::int32_t>(done);
}

TxmResult txmSetInterpolation(TxmPlayer* player, TxmInterpolation mode) {
    const std::shared_ptr<PlayerObject> object = playerOf(player);
    if (!object) return TxmErrorArgument;
    switch (mode) {
    case TxmInterpolationNearest:
        return changeSound(*object->player,
                           [](SoundOptions& sound) { sound.interpolation = Interpolation::Nearest; });
    case TxmInterpolationLinear:
        return changeSound(*object->player,
                           [](SoundOptions& sound) { sound.interpolation = Interpolation::Linear; });
    case TxmInterpolationCubic:
        return changeSound(*object->player,
                           [](SoundOptions& sound) { sound.interpolation = Interpolation::Cubic; });
    // A value outside the three modes is refused and changes nothing.
    default:
        return TxmErrorArgument;
    }
}

TxmInterpolation txmGetInterpolation(TxmPlayer* player) {
    // An unknown player reads the default options. Every value other than Nearest and Cubic is
    // reported as Linear.
    switch (soundOf(player).interpolation) {
    case Interpolation::Nearest:
        return TxmInterpolationNearest;
    case Interpolation::Cubic:
        return TxmInterpolationCubic;
    default:
        return TxmInterpolationLinear;
    }
}

TxmResult txmSetStereoSeparation(TxmPlayer* player, std::int32_t percent) {
    const std::shared_ptr<PlayerObject> object = playerOf(player);
    // The separation is a percentage from 0 to 200, both ends included.
    if (!object || percent < 0 || percent > 200) return TxmErrorArgument;
    return changeSound(*object->player, [percent](SoundOptions& sound) { sound.separation = percent; });
}

std::int32_t txmGetStereoSeparation(TxmPlayer* player) {
    // Returns 0 for an unknown handle. Otherwise it looks the handle up a second time inside
    // soundOf.
    return playerOf(player) ? soundOf(player).separation : 0;
}

TxmResult txmSetTempoFactor(TxmPlayer* player, double factor) {
    const std::shared_ptr<PlayerObject> object = playerOf(player);
    // The factor must be from 0.25 to 4.0. The negated form also refuses NaN.
    if (!object || !(factor >= 0.25 && factor <= 4.0)) return TxmErrorArgument;
    return changeSound(*object->player, [factor](SoundOptions& sound) { sound.tempoFactor = factor; });
}

double txmGetTempoFactor(TxmPlayer* player) {
    return playerOf(player) ? soundOf(player).tempoFactor : 0.0;
}

TxmResult txmSetPitchCents(TxmPlayer* player, std::int32_t cents) {
    const std::shared_ptr<PlayerObject> object = playerOf(player);
    // The shift is limited to one octave either way, from -1200 to +1200 cents.
    if (!object || cents < -1200 || cents > 1200) return TxmErrorArgument;
    return changeSound(*object->player, [cents](SoundOptions& sound) { sound.pitchCents = cents; });
}

std::int32_t txmGetPitchCents(TxmPlayer* player) {
    return playerOf(player) ? soundOf(player).pitchCents : 0;
}

std::int32_t txmPlayNote(TxmPlayer* player, std::int32_t instrument, std::int32_t note, std::int32_t volume,
                         std::int32_t panning) {
    const std::shared_ptr<PlayerObject> object = playerOf(player);
    // Instruments count from 1, and notes run from 1 to sampleMapSize. A volume or panning of -1
    // means the cell sets none.
    if (!object || instrument < 1 || instrument > object->player->module.instrumentCount || note < 1 ||
        note > sampleMapSize || volume < -1 || volume > 64 || panning < -1 || panning > 255) {
        return TxmErrorArgument;
    }
    // The cell a pattern would hold: the note, its instrument, a set-volume and a set-panning.
    PatternCell cell;
    cell.note = static_cast<std::uint8_t>(note);
    cell.instrument = static_cast<std::uint8_t>(instrument);
    // For example, a volume of 40 gives a column of 0x38 (56), while a volume of -1 leaves the
    // column at 0.
    cell.volumeColumn = volume >= 0 ? static_cast<std::uint8_t>(0x10 + volume) : 0;
    // For example, a panning of 128 becomes a SetPanning effect with parameter 128, while -1
    // leaves no effect.
    cell.effectType = panning >= 0 ? static_cast<std::uint8_t>(Effect::SetPanning) : 0;
    cell.effectParameter = panning >= 0 ? static_cast<std::uint8_t>(panning) : 0;
    return static_cast<std::int32_t>(playNote(*object->player, cell));
}

TxmResult txmStopNote(TxmPlayer* player, std::int32_t note) {
    const std::shared_ptr<PlayerObject> object = playerOf(player);
    // Only a lower bound is checked here, unlike txmPlayNote.
    if (!object || note < 1) return TxmErrorArgument;
    stopNote(*object->player, static_cast<std::uint32_t>(note));
    return TxmOk;
}

TxmResult txmGetPlayerLength(TxmPlayer* player, std::int64_t* frames) {
    const std::shared_ptr<PlayerObject> object = playerOf(player);
    if (!object || !frames) return TxmErrorArgument;
    const Player& p = *object->player;
    // soundOf looks the handle up again and reads the tempo factor under the player's mutex. A
    // player made with 0 loops is scanned as one loop.
    const double tempoFactor = soundOf(player).tempoFactor;
    *frames = scanSong(p.module, p.rate, std::max(p.loops, 1), std::numeric_limits<std::int64_t>::max(),
                       tempoFactor)
                  .frames;
    return TxmOk;
}

} // extern "C"
