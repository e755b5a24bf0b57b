// Where a playing song ends in xmplay: a watch on the song's row ticks, between the song and
// the replay engine, that finds the end as the song scan does and keeps recent row marks for
// the status line.
#pragma once

#include <cstdint>
#include <vector>

#include "music/song.h"
#include "music/song_scan.h"

// Where a playing song is: the row a row tick started and the frame it started at.
struct RowMark {
    std::int64_t frame = 0;
    std::int32_t orderPosition = 0;
    std::int32_t pattern = 0;
    std::int32_t row = 0;
};

// The watch on one playing song. Its fields are written on the audio thread inside the filling
// of a block: read them on other threads while holding audioOutput.blockMutex.
struct SongEndWatch {
    PassCounter counter;
    std::int64_t frames = 0;    // frames of the ticks handled so far
    std::int64_t endFrame = -1; // the frame the song ended at; -1 while it plays
    std::int64_t rowTicks = 0;  // rows played; the row tick that ends the song is not one
    std::vector<RowMark> marks = std::vector<RowMark>(1024); // recent row ticks, a ring
    TickHandler replay = nullptr;                            // the song's own tick handler
    std::vector<std::uint8_t> loopCounts;
};

// Puts the watch between the song and its tick handler; call before startSong. One song can be
// watched at a time; unwatchSongEnd puts the song's handler back.
void watchSongEnd(Song& song, SongEndWatch& watch, std::int32_t passes);
void unwatchSongEnd(Song& song);

// The latest row mark at or before `frame`; a mark at frame 0 of order 0 before any row tick.
RowMark rowMarkAt(const SongEndWatch& watch, std::int64_t frame);
