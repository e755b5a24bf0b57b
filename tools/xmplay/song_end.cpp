// Song-end detection over the replay engine's position flow, live and as a dry run.
#include "tools/xmplay/song_end.h"

#include <algorithm>

#include "music/channel.h"
#include "music/player.h"

namespace {

constexpr std::int32_t orderTableSize = 256;
constexpr std::int32_t plainRowLimit = 256;

constexpr std::uint8_t effectPositionJump = 11;
constexpr std::uint8_t effectPatternBreak = 13;
constexpr std::uint8_t effectExtended = 14;
constexpr std::uint8_t effectSpeedTempo = 15;
constexpr std::uint8_t extendedPatternLoop = 6;
constexpr std::uint8_t extendedPatternDelay = 14;
constexpr std::int32_t firstTempoValue = 32;
constexpr std::int32_t lastBreakRow = 63;

// Rows of the pattern at an order position; 0 when the entry names no pattern.
std::int32_t rowsAt(const Song& song, std::int32_t orderPosition) {
    if (!song.patterns || orderPosition < 0 || orderPosition >= orderTableSize) return 0;
    const std::int32_t number = song.orderTable[static_cast<std::size_t>(orderPosition)];
    return number < song.patternCount ? song.patterns[number].rows : 0;
}

// The row a row tick plays: the one decided during the previous row, or the top of the pattern
// when a break named a row beyond its end.
std::int32_t enteredRow(const Song& song, std::int32_t orderPosition, std::int32_t row) {
    return row >= rowsAt(song, orderPosition) ? 0 : row;
}

bool allZero(std::span<const std::uint8_t> values) {
    return std::all_of(values.begin(), values.end(), [](std::uint8_t v) { return v == 0; });
}

// The song's position flow as the replay engine runs it, without channels, notes or voices.
struct FlowState {
    const Song& song;
    std::int32_t orderCount = 0;
    std::int32_t orderPosition = 0;
    std::int32_t row = 0;
    std::int32_t nextOrderPosition = -1;
    std::int32_t nextRow = -1;
    std::int32_t speed = 0;
    std::int32_t bpm = 0;
    std::int32_t patternDelay = 0;
    std::vector<std::int32_t> loopRows;
    std::vector<std::uint8_t> loopCounts;

    explicit FlowState(const Song& scanned) : song(scanned) {}

    const Pattern* pattern() const {
        if (!song.patterns || orderPosition < 0 || orderPosition >= orderTableSize) return nullptr;
        const std::int32_t number = song.orderTable[static_cast<std::size_t>(orderPosition)];
        return number < song.patternCount ? &song.patterns[number] : nullptr;
    }

    std::int32_t rows() const { return rowsAt(song, orderPosition); }

    // The row after `from`, going on to the next order position (or the restart position after
    // the last) at the pattern's end.
    void advanceFrom(std::int32_t from) {
        nextRow = from + 1;
        if (nextRow >= rows()) {
            nextOrderPosition = orderPosition + 1;
            if (nextOrderPosition >= orderCount) {
                const bool validRestart = song.restartPosition >= 0 && song.restartPosition < orderCount;
                nextOrderPosition = validRestart ? song.restartPosition : 0;
            }
            nextRow = 0;
        }
    }

    // Moves to the row a row tick plays.
    void enterRow() {
        if (nextOrderPosition >= 0) orderPosition = nextOrderPosition;
        if (nextRow >= 0) row = nextRow;
        row = enteredRow(song, orderPosition, row);
    }

    // The row's jumps, breaks, loops, delays, speed and tempo, channel by channel; returns the
    // row's length in ticks.
    std::int64_t playRow() {
        nextRow = -1;
        nextOrderPosition = -1;
        bool jumped = false;
        bool loopPending = false;
        std::int32_t loopTarget = 0;
        const Pattern* p = pattern();
        const bool hasCells = p && p->cells && row >= 0 && row < p->rows;
        const std::int32_t channels = std::max<std::int32_t>(song.channelCount, 0);
        for (std::int32_t c = 0; c < channels && hasCells; ++c) {
            const PatternCell& cell =
                p->cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(channels) +
                         static_cast<std::size_t>(c)];
            const std::int32_t parameter = cell.effectParameter;
            const std::int32_t x = parameter >> 4;
            const std::int32_t y = parameter & 0x0F;
            switch (cell.effectType) {
            case effectPositionJump:
                nextRow = 0;
                nextOrderPosition = parameter < orderCount ? parameter : 0;
                jumped = true;
                break;
            case effectPatternBreak: {
                const std::int32_t breakRow = 10 * x + y;
                nextRow = breakRow > lastBreakRow ? 0 : breakRow;
                if (!jumped) nextOrderPosition = orderPosition + 1;
                if (nextOrderPosition >= orderCount) nextOrderPosition = 0;
                break;
            }
            case effectExtended:
                if (x == extendedPatternLoop) {
                    if (y == 0) {
                        loopRows[static_cast<std::size_t>(c)] = row;
                    } else {
                        std::uint8_t& count = loopCounts[static_cast<std::size_t>(c)];
                        count = static_cast<std::uint8_t>(count == 0 ? y : count - 1);
                        if (count != 0) {
                            loopPending = true;
                            loopTarget = loopRows[static_cast<std::size_t>(c)];
                        }
                    }
                } else if (x == extendedPatternDelay) {
                    patternDelay = y * speed;
                }
                break;
            case effectSpeedTempo:
                if (parameter < firstTempoValue) {
                    speed = parameter;
                } else {
                    bpm = parameter;
                }
                break;
            default:
                break;
            }
        }
        if (loopPending && nextRow == -1) advanceFrom(loopTarget - 1);
        if (nextRow == -1) advanceFrom(row);
        const std::int64_t ticks = std::max<std::int64_t>(1, std::int64_t{speed} + patternDelay);
        patternDelay = 0;
        return ticks;
    }
};

} // namespace

bool markPlayed(PlayedRows& played, std::int32_t orderPosition, std::int32_t row,
                std::span<const std::uint8_t> loopCounts) {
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
    for (const std::int32_t value : {orderPosition, row}) {
        for (int shift = 0; shift < 32; shift += 8)
            mix(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> shift));
    }
    for (const std::uint8_t count : loopCounts)
        mix(count);
    return !played.looping.insert(digest).second;
}

void clearPlayed(PlayedRows& played) {
    std::fill(played.plain.begin(), played.plain.end(), 0);
    played.looping.clear();
}

bool rowEndsSong(PassCounter& counter, std::int32_t orderPosition, std::int32_t row,
                 std::span<const std::uint8_t> loopCounts) {
    const bool repeated = markPlayed(counter.played, orderPosition, row, loopCounts);
    if (!repeated && counter.rowsInPass < maxRowsPerPass) {
        ++counter.rowsInPass;
        return false;
    }
    ++counter.passesDone;
    if (counter.passesDone >= counter.passesWanted) return true;
    clearPlayed(counter.played);
    markPlayed(counter.played, orderPosition, row, loopCounts);
    counter.rowsInPass = 1;
    return false;
}

std::int32_t tickFrames(std::int32_t rate, std::int32_t bpm) {
    return bpm > 0 ? std::max(framesPerTick(rate, bpm), 1) : 1;
}

SongScan scanSong(const Song& song, std::int32_t rate, std::int32_t passes, std::int64_t frameLimit) {
    FlowState flow(song);
    flow.orderCount = std::clamp<std::int32_t>(song.songLength, 0, orderTableSize);
    flow.speed = song.defaultSpeed;
    flow.bpm = std::max<std::int32_t>(song.defaultBpm, 0);
    const auto channels = static_cast<std::size_t>(std::max<std::int32_t>(song.channelCount, 0));
    flow.loopRows.assign(channels, 0);
    flow.loopCounts.assign(channels, 0);
    PassCounter counter;
    counter.passesWanted = passes;
    SongScan scan;
    while (scan.frames < frameLimit) {
        flow.enterRow();
        if (rowEndsSong(counter, flow.orderPosition, flow.row, flow.loopCounts)) {
            scan.ended = true;
            break;
        }
        const std::int64_t ticks = flow.playRow();
        // Fxx >= 32 on the row sets the tempo of the row's own ticks.
        scan.frames += ticks * tickFrames(rate, flow.bpm);
        scan.ticks += ticks;
        ++scan.rows;
    }
    return scan;
}

namespace {

// The watch of the one song being watched; the tick handler has no room for it.
SongEndWatch* watched = nullptr;

void watchedTick(Song& song) {
    SongEndWatch& watch = *watched;
    // Taken before the tick: the row it is about to play, with the loop counts before the row runs.
    if (song.tick == 0 && watch.endFrame < 0) {
        const std::int32_t orderPosition =
            song.nextOrderPosition >= 0 ? song.nextOrderPosition : song.orderPosition;
        const std::int32_t row = enteredRow(song, orderPosition, song.nextRow >= 0 ? song.nextRow : song.row);
        const std::int32_t channels = song.channels ? std::max<std::int32_t>(song.channelCount, 0) : 0;
        watch.loopCounts.resize(static_cast<std::size_t>(channels));
        for (std::int32_t c = 0; c < channels; ++c) {
            watch.loopCounts[static_cast<std::size_t>(c)] =
                static_cast<std::uint8_t>(std::clamp(song.channels[c].loopCount, 0, 255));
        }
        if (rowEndsSong(watch.counter, orderPosition, row, watch.loopCounts)) {
            watch.endFrame = watch.frames;
        } else {
            const bool inTable = orderPosition >= 0 && orderPosition < orderTableSize;
            const std::int32_t pattern =
                inTable ? song.orderTable[static_cast<std::size_t>(orderPosition)] : 0;
            watch.marks[static_cast<std::size_t>(watch.rowTicks) % watch.marks.size()] =
                RowMark{watch.frames, orderPosition, pattern, row};
            ++watch.rowTicks;
        }
    }
    watch.replay(song);
    watch.frames += std::max(song.samplesPerTick, 1);
}

} // namespace

void watchSongEnd(Song& song, SongEndWatch& watch, std::int32_t passes) {
    watch.counter = PassCounter{};
    watch.counter.passesWanted = passes;
    watch.frames = 0;
    watch.endFrame = -1;
    watch.rowTicks = 0;
    watch.replay = song.tickHandler ? song.tickHandler : idleTick;
    watched = &watch;
    song.tickHandler = watchedTick;
}

void unwatchSongEnd(Song& song) {
    if (song.tickHandler == watchedTick && watched) song.tickHandler = watched->replay;
    watched = nullptr;
}

RowMark rowMarkAt(const SongEndWatch& watch, std::int64_t frame) {
    const auto size = static_cast<std::int64_t>(watch.marks.size());
    const std::int64_t oldest = std::max<std::int64_t>(0, watch.rowTicks - size);
    for (std::int64_t i = watch.rowTicks - 1; i >= oldest; --i) {
        const RowMark& mark = watch.marks[static_cast<std::size_t>(i % size)];
        if (mark.frame <= frame || i == oldest) return mark;
    }
    return RowMark{};
}
