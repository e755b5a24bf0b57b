// xmplay's watch on a playing song: the song scan's end rule applied to the engine's own row ticks.
#include "tools/xmplay/song_end.h"

#include <algorithm>

#include "music/channel.h"
#include "music/player.h"
#include "music/position_flow.h"

namespace {

// The watch of the one song being watched; the tick handler has no room for it.
SongEndWatch* watched = nullptr;

void watchedTick(Song& song) {
    SongEndWatch& watch = *watched;
    // Taken before the tick: the row it is about to play, with the loop counts before the row runs.
    if (song.tick == 0 && watch.endFrame < 0) {
        SongPosition upcoming = song;
        enterRow(song, upcoming);
        const std::int32_t orderPosition = upcoming.orderPosition;
        const std::int32_t row = upcoming.row;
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
