// The XM player page's engine: tarnwick-xm with a few flat calls that the page and its audio worklet reach
// from JavaScript without knowing the library's structures or 64-bit integers.
#include <tarnwick/xm.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

char loadError[200];
TxmModuleInfo moduleInfo;
std::vector<TxmCell> rowCells;
std::vector<std::int16_t> renderBuffer;
std::vector<TxmChannelState> channelStates;
// What playerState fills: the frame, seconds, order, pattern, row and the end flag, then each channel's
// level (0 to 255) and whether it is silenced.
constexpr std::size_t stateHead = 6;
std::vector<double> state;

} // namespace

extern "C" {

// The module in these bytes (copied), or null with the reason in playerLoadError.
TxmModule* playerLoad(const void* bytes, std::uint32_t size) {
    TxmModule* module = nullptr;
    loadError[0] = 0;
    txmLoadMemory(bytes, size, &module, loadError, sizeof loadError);
    return module;
}

const char* playerLoadError() {
    return loadError;
}

// The title, channels and orders of a module: playerInfo first, then the fields.
std::int32_t playerInfo(const TxmModule* module) {
    moduleInfo = TxmModuleInfo{};
    return txmGetModuleInfo(module, &moduleInfo);
}

const char* playerTitle() {
    return moduleInfo.title;
}

std::int32_t playerChannels() {
    return moduleInfo.channels;
}

std::int32_t playerOrders() {
    return moduleInfo.orders;
}

// One pass through the song at `rate`, in frames (exact as a double far beyond any song's length).
double playerLengthFrames(const TxmModule* module, std::int32_t rate) {
    std::int64_t frames = 0;
    return txmGetLength(module, rate, 1, &frames) == TxmOk ? static_cast<double>(frames) : 0.0;
}

// The pattern of an order entry, or -1.
std::int32_t playerOrderPattern(const TxmModule* module, std::int32_t order) {
    std::int32_t pattern = -1;
    return txmGetOrderPattern(module, order, &pattern) == TxmOk ? pattern : -1;
}

std::int32_t playerPatternRows(const TxmModule* module, std::int32_t pattern) {
    std::int32_t rows = 0;
    return txmGetPatternRows(module, pattern, &rows) == TxmOk ? rows : 0;
}

// The cells of one row, five bytes each (note, instrument, volume, effect, parameter) for every channel;
// valid until the next call, null for a row the pattern does not have.
const TxmCell* playerPatternRow(const TxmModule* module, std::int32_t pattern, std::int32_t row,
                                std::int32_t channels) {
    rowCells.assign(static_cast<std::size_t>(channels > 0 ? channels : 0), TxmCell{});
    return txmGetPatternRow(module, pattern, row, rowCells.data(), channels) == TxmOk ? rowCells.data()
                                                                                      : nullptr;
}

// Room for `frames` frames of 16-bit stereo, for txmRender; valid until the next call.
std::int16_t* playerBuffer(std::int32_t frames) {
    renderBuffer.resize(static_cast<std::size_t>(frames > 0 ? frames : 0) * 2);
    return renderBuffer.data();
}

// A player of one pass through the song, or null.
TxmPlayer* playerCreate(const TxmModule* module, std::int32_t rate) {
    TxmPlayer* player = nullptr;
    txmCreatePlayer(module, rate, 1, &player);
    return player;
}

// The frames the player hands out from its start to its end, at its tempo factor.
double playerPlayerLengthFrames(TxmPlayer* player) {
    std::int64_t frames = 0;
    return txmGetPlayerLength(player, &frames) == TxmOk ? static_cast<double>(frames) : 0.0;
}

std::int32_t playerSeekFrame(TxmPlayer* player, double frame) {
    return txmSeekFrame(player, static_cast<std::int64_t>(std::llround(frame)));
}

// Where the player is and its first `channels` channels, as described at `state`; valid until the next call.
const double* playerState(TxmPlayer* player, std::int32_t channels) {
    const std::size_t count = static_cast<std::size_t>(channels > 0 ? channels : 0);
    TxmPosition at{};
    txmGetPosition(player, &at);
    channelStates.assign(count, TxmChannelState{});
    txmGetChannelStates(player, channelStates.data(), channels);
    state.assign(stateHead + 2 * count, 0.0);
    state[0] = static_cast<double>(at.frame);
    state[1] = at.seconds;
    state[2] = at.order;
    state[3] = at.pattern;
    state[4] = at.row;
    state[5] = at.ended;
    for (std::size_t c = 0; c < count; ++c) {
        state[stateHead + 2 * c] = channelStates[c].level;
        state[stateHead + 2 * c + 1] = channelStates[c].silenced;
    }
    return state.data();
}

} // extern "C"
