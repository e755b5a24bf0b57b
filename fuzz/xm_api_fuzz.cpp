// Fuzz target: module bytes (XM or MOD) through the public library as an embedding program uses it:
// load, read every name and the first patterns' cells, render two players in odd pieces, seek, restart,
// meters, mute, solo and gain.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tarnwick/xm.h"

namespace {

// Every length, seek and render in this target uses this one rate, so the frame counts below are
// at 8000 frames per second.
constexpr std::int32_t rate = 8000;
constexpr std::int32_t renderedFrames = rate; // a second in pieces
// Longer songs skip the order seek, which renders silently up to its target.
constexpr std::int64_t longestSeekedSong = std::int64_t{60} * rate;
constexpr std::int32_t patternsRead = 8;
constexpr std::int32_t rowsRead = 256;

void readInfo(const TxmModule* song, const TxmModuleInfo& info) {
    // Instruments count from 1, and only the first 256 are read, so a huge declared count cannot
    // stretch the run.
    for (std::int32_t i = 1; i <= std::min(info.instruments, 256); ++i) {
        TxmInstrumentInfo instrument{};
        if (txmGetInstrumentInfo(song, i, &instrument) != TxmOk) __builtin_trap();
        for (std::int32_t s = 0; s < instrument.samples; ++s) {
            TxmSampleInfo sample{};
            if (txmGetSampleInfo(song, i, s, &sample) != TxmOk) __builtin_trap();
        }
    }
    // Holds at least one cell, so data() points to storage even when the module has no channels;
    // the count passed is still info.channels.
    std::vector<TxmCell> cells(static_cast<std::size_t>(std::max(info.channels, 1)));
    for (std::int32_t p = 0; p < std::min(info.patterns, patternsRead); ++p) {
        std::int32_t rows = 0;
        if (txmGetPatternRows(song, p, &rows) != TxmOk) __builtin_trap();
        // Only the first 256 rows of each of the first 8 patterns are read; the result is not
        // checked.
        for (std::int32_t row = 0; row < std::min(rows, rowsRead); ++row)
            txmGetPatternRow(song, p, row, cells.data(), info.channels);
    }
    for (std::int32_t order = 0; order < info.orders; ++order) {
        std::int32_t pattern = 0;
        if (txmGetOrderPattern(song, order, &pattern) != TxmOk) __builtin_trap();
    }
    for (std::int32_t w = 0; w < txmWarningCount(song); ++w)
        if (!txmWarningText(song, w, nullptr)) __builtin_trap();
}

void render(TxmPlayer* song, std::int32_t frames) {
    // 997 stereo frames, the largest piece the loop below asks for.
    static std::int16_t buffer[2 * 997];
    // Pieces follow piece * 7 % 997 + 1: 1, 8, 57, 400, 807 and so on, always between 1 and 997,
    // so many buffer sizes are exercised.
    for (std::int32_t done = 0, piece = 1; done < frames; piece = piece * 7 % 997 + 1) {
        const std::int32_t got = txmRender(song, buffer, std::min(piece, frames - done));
        if (got < 0) __builtin_trap();
        // Zero frames means the song has ended; stopping here keeps a one-pass player from looping
        // for ever.
        if (got == 0) break;
        done += got;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TxmModule* module = nullptr;
    char error[256];
    // Bytes that fail to load are rejected input, not a failure of the target.
    if (txmLoadMemory(data, size, &module, error, sizeof error) != TxmOk) return 0;
    TxmModuleInfo info{};
    if (txmGetModuleInfo(module, &info) != TxmOk) __builtin_trap();
    readInfo(module, info);
    std::int64_t length = 0;
    // One pass at the target's rate: the halfway frame seek and the limit on the order seek both
    // use it.
    if (txmGetLength(module, rate, 1, &length) != TxmOk) __builtin_trap();
    TxmPlayer* song = nullptr;
    TxmPlayer* other = nullptr;
    // The first player plays one pass; the second, with loops 0, plays for ever.
    if (txmCreatePlayer(module, rate, 1, &song) == TxmOk &&
        txmCreatePlayer(module, rate, 0, &other) == TxmOk) {
        if (info.channels > 0) {
            txmSetChannelMuted(song, 0, 1);
            txmSetChannelSolo(song, info.channels - 1, 1);
        }
        txmSetGain(song, 6.0);
        render(song, renderedFrames);
        render(other, renderedFrames / 3);
        std::vector<TxmChannelState> states(static_cast<std::size_t>(std::max(info.channels, 1)));
        txmGetChannelStates(song, states.data(), info.channels);
        TxmPosition position{};
        txmGetPosition(song, &position);
        txmSeekFrame(song, length / 2);
        // Seeks to the last order entry, which needs more than one entry to differ from the start.
        if (length <= longestSeekedSong && info.orders > 1) txmSeekOrder(song, info.orders - 1);
        render(song, renderedFrames / 4);
        txmRestart(song);
        render(song, renderedFrames / 4);
        render(other, renderedFrames / 4);
    }
    // A module with players is kept; freed once they are gone.
    if (song && txmFreeModule(module) != TxmErrorState) __builtin_trap();
    // Either player may be null when creation failed; these results are not checked.
    txmFreePlayer(other);
    txmFreePlayer(song);
    if (txmFreeModule(module) != TxmOk) __builtin_trap();
    return 0;
}
