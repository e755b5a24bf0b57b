// The watch on a play: the ticks kept as marks for positions.
#include "music/player/song_end_watch.h"

void startWatch(SongEndWatch& watch, std::int32_t passes) {
    // Marks and loop counts are not cleared, but with ticks at 0 tickMarkAt reaches none of the
    // old marks.
    watch.counter = PassCounter{};
    watch.counter.passesWanted = passes;
    watch.frames = 0;
    watch.endFrame = -1;
    watch.ticks = 0;
}

void markTick(SongEndWatch& watch, const TickMark& mark) {
    // A ring: with 1024 marks, tick 1030 overwrites slot 6.
    watch.marks[static_cast<std::size_t>(watch.ticks) % watch.marks.size()] = mark;
    ++watch.ticks;
}

TickMark tickMarkAt(const SongEndWatch& watch, std::int64_t frame) {
    const auto size = static_cast<std::int64_t>(watch.marks.size());
    // Walks back from the newest: with 1030 ticks and 1024 slots it scans ticks 1029 down to 6 and
    // returns the first at or before frame, else tick 6; with no ticks the loop does not run.
    const std::int64_t oldest = watch.ticks > size ? watch.ticks - size : 0;
    for (std::int64_t i = watch.ticks - 1; i >= oldest; --i) {
        const TickMark& mark = watch.marks[static_cast<std::size_t>(i % size)];
        if (mark.frame <= frame || i == oldest) return mark;
    }
    return TickMark{};
}
