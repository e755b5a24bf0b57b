// Where a song ends: the rows it has played, and a dry run of the position flow (ticks and
// tempo only, no mixing) that finds its length in frames.
//
// The replay engine never ends a song; it goes on at the restart position or wherever a jump
// leads. A pass through the song is over when a row tick is about to play an order position and
// row already played with the same pattern-loop counts: a return to the restart position, a
// backward jump, a jump to itself. Rows repeated by a counted pattern loop play with other loop
// counts, so they do not end the song.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_set>
#include <vector>

#include "music/module/module.h"

// A pass ends after this many rows even if no row comes round again: loops nested over many
// channels could otherwise run for a very long time. Real songs play a few thousand rows; a
// pattern for every order entry with no loops at all is 65536.
constexpr std::int64_t maxRowsPerPass = std::int64_t{1} << 18;

// Order positions and rows already played.
struct PlayedRows {
    // One bit per order position and row played with no pattern loop counting.
    std::vector<std::uint64_t> plain = std::vector<std::uint64_t>(orderTableSize * orderTableSize / 64);
    // For rows played inside a counted loop: a 64-bit digest of the order position, the row and
    // every channel's loop count. The digest keeps the memory small whatever the channel count;
    // two states sharing one is a chance of about 1 in 10^8 even at the row bound.
    std::unordered_set<std::uint64_t> looping;
};

// Records the row; true when it had been played before with the same loop counts.
bool markPlayed(PlayedRows& played, std::int32_t orderPosition, std::int32_t row,
                std::span<const std::uint8_t> loopCounts);

void clearPlayed(PlayedRows& played);

// Counts the passes through a song as its row ticks come.
struct PassCounter {
    PlayedRows played;
    std::int32_t passesWanted = 1;
    std::int32_t passesDone = 0;
    std::int64_t rowsInPass = 0;
};

// Takes the row a row tick is about to play, with the loop counts before the row runs; true
// when that row ends the last wanted pass (it is then not played). A pass that ends before the
// last starts the next one with this row.
bool rowEndsSong(PassCounter& counter, std::int32_t orderPosition, std::int32_t row,
                 std::span<const std::uint8_t> loopCounts);

// The replay engine's tick frames: at least one, as the audio output plays them; a tempo factor
// shortens them.
std::int32_t tickFrames(std::int32_t rate, std::int32_t bpm, double tempoFactor = 1.0);

// The result of a dry run.
struct SongScan {
    std::int64_t frames = 0; // output frames of the passes scanned
    std::int64_t ticks = 0;
    std::int64_t rows = 0;
    bool ended = false; // false when the scan stopped at its frame limit first
};

// Runs the position flow of `passes` passes through the song from its start at `rate`, as the
// replay engine would play it (at `tempoFactor`), stopping early once `frameLimit` frames are reached.
SongScan scanSong(const Module& song, std::int32_t rate, std::int32_t passes, std::int64_t frameLimit,
                  double tempoFactor = 1.0);
