// Where a playing song ends, and where it was at each tick: a watch on the player's ticks that finds
// the end as the song scan does and keeps the recent ticks for positions.
#pragma once

#include <cstdint>
#include <vector>

#include "music/module/song_scan.h"

// One tick as it played: the frame it started at and where the song was.
struct TickMark {
    std::int64_t frame = 0;
    std::int32_t orderPosition = 0;
    std::int32_t pattern = 0;
    std::int32_t row = 0;
    std::int32_t tick = 0;
    std::int32_t speed = 0;
    std::int32_t bpm = 0;
    bool rowTick = false;
};

// The watch of one play; part of the play's state, so a copy of the play carries its own.
struct SongEndWatch {
    PassCounter counter;
    std::int64_t frames = 0;    // frames of the ticks handled so far
    std::int64_t endFrame = -1; // the frame the song ended at; -1 while it plays
    std::int64_t ticks = 0;     // ticks marked; none are marked once the song has ended
    std::vector<TickMark> marks = std::vector<TickMark>(1024); // recent ticks, a ring
    std::vector<std::uint8_t> loopCounts;
};

// Starts the watch for `passes` passes (the most a counter holds for ever).
void startWatch(SongEndWatch& watch, std::int32_t passes);

// Adds the mark of a tick.
void markTick(SongEndWatch& watch, const TickMark& mark);

// The latest tick mark at or before `frame` (the oldest kept when all are later); frame 0 of order
// 0 before any tick.
TickMark tickMarkAt(const SongEndWatch& watch, std::int64_t frame);
