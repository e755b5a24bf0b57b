// The song scan: played rows, passes, and a dry run of the replay engine's position flow.
#include "music/module/song_scan.h"

#include <algorithm>

#include "music/module/position_flow.h"

namespace {

// Rows per order position kept in the plain bit set; longer patterns go to the digests.
constexpr std::int32_t plainRowLimit = orderTableSize;

bool allZero(std::span<const std::uint8_t> values) {
    return std::all_of(values.begin(), values.end(), [](std::uint8_t v) { return v == 0; });
}

} // namespace

bool markPlayed(PlayedRows& played, std::int32_t orderPosition, std::int32_t row,
                std::span<const std::uint8_t> loopCounts) {
    // With no pattern loop running and the row inside 256 x 256, each row gets one bit: position
    // 2, row 5 gives bit 517, word 8, bit 5. The result says whether that bit was already set.
    if (allZero(loopCounts) && orderPosition >= 0 && orderPosition < orderTableSize && row >= 0 &&
        row < plainRowLimit) {
        const auto bit = static_cast<std::size_t>(orderPosition * plainRowLimit + row);
        std::uint64_t& word = played.plain[bit / 64];
        const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
        const bool before = (word & mask) != 0;
        word |= mask;
        return before;
    }
    // FNV-1a over the position and the counts.
    std::uint64_t digest = 0xCBF29CE484222325u;
    const auto mix = [&digest](std::uint8_t byte) { digest = (digest ^ byte) * 0x100000001B3u; };
    // Each value goes in as four bytes, lowest first, then every channel's loop count, so the same
    // row under different loop states is a different state.
    for (const std::int32_t value : {orderPosition, row}) {
        for (int shift = 0; shift < 32; shift += 8)
            mix(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> shift));
    }
    for (const std::uint8_t count : loopCounts)
        mix(count);
    // insert reports false for a digest already present, meaning the state was seen before.
    return !played.looping.insert(digest).second;
}

void clearPlayed(PlayedRows& played) {
    std::fill(played.plain.begin(), played.plain.end(), 0);
    played.looping.clear();
}

bool rowEndsSong(PassCounter& counter, std::int32_t orderPosition, std::int32_t row,
                 std::span<const std::uint8_t> loopCounts) {
    const bool repeated = markPlayed(counter.played, orderPosition, row, loopCounts);
    // A new row lengthens the pass; a repeated row, or any row once maxRowsPerPass is reached,
    // ends it.
    if (!repeated && counter.rowsInPass < maxRowsPerPass) {
        ++counter.rowsInPass;
        return false;
    }
    ++counter.passesDone;
    if (counter.passesDone >= counter.passesWanted) return true;
    // Another pass starts from this row: the set is cleared and this row is marked as its first,
    // so rowsInPass is 1.
    clearPlayed(counter.played);
    markPlayed(counter.played, orderPosition, row, loopCounts);
    counter.rowsInPass = 1;
    return false;
}

std::int32_t tickFrames(std::int32_t rate, std::int32_t bpm) {
    // At least one frame per tick, even for a bpm of 0 or less, so each row adds frames toward
    // frameLimit.
    return bpm > 0 ? std::max(framesPerTick(rate, bpm), 1) : 1;
}

SongScan scanSong(const Module& song, std::int32_t rate, std::int32_t passes, std::int64_t frameLimit) {
    // The position and tempo as startSong sets them, then only what the position flow changes.
    SongPosition position;
    position.speed = song.defaultSpeed;
    // beginRow sets the next row and position to -1, so the first enterRow keeps order position 0,
    // row 0.
    beginRow(position);
    std::int32_t bpm = std::max<std::int32_t>(song.defaultBpm, 0);
    const auto channels = static_cast<std::size_t>(std::max<std::int32_t>(song.channelCount, 0));
    std::vector<std::int32_t> loopRows(channels, 0);
    std::vector<std::int32_t> loopCounts(channels, 0);
    std::vector<std::uint8_t> playedCounts(channels, 0);
    PassCounter counter;
    counter.passesWanted = passes;
    SongScan scan;
    while (scan.frames < frameLimit) {
        enterRow(song, position);
        // Loop counts clamped to a byte form the key of the played state.
        std::transform(loopCounts.begin(), loopCounts.end(), playedCounts.begin(), [](std::int32_t count) {
            return static_cast<std::uint8_t>(std::clamp(count, 0, 255));
        });
        // Checked before the row's effects run, so the row that repeats adds no ticks, frames or
        // rows.
        if (rowEndsSong(counter, position.orderPosition, position.row, playedCounts)) {
            scan.ended = true;
            break;
        }
        beginRow(position);
        RowFlow flow;
        if (const PatternCell* cells = currentRowCells(song, position)) {
            for (std::size_t c = 0; c < channels; ++c) {
                const std::int32_t tempo =
                    rowFlowEffect(song, position, flow, cells[c], loopRows[c], loopCounts[c]);
                if (tempo != 0) bpm = tempo;
            }
        }
        endRow(song, position, flow);
        // Fxx >= 32 on the row sets the tempo of the row's own ticks.
        do {
            // The row runs speed + patternDelay ticks, at least one. At 48000 Hz and 125 bpm,
            // speed 6 gives 6 ticks of 960 frames each, 5760 frames in all.
            scan.frames += tickFrames(rate, bpm);
            ++scan.ticks;
        } while (!endTick(position));
        ++scan.rows;
    }
    return scan;
}
