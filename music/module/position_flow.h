// The song's position flow: which order position and row a row tick plays, how a row's jumps,
// breaks, loops and delays decide the next, and how ticks make up a row. The replay engine and
// the song scan both run on these rules.
#pragma once

#include <cstdint>

struct Pattern;
struct PatternCell;
struct Module;

// Where a song is and what comes next; the replay state that the position flow reads and writes.
struct SongPosition {
    std::int32_t tick = 0;              // tick within the row; 0 is the row tick
    std::int32_t speed = 0;             // ticks per row
    std::int32_t row = 0;               // current row
    std::int32_t orderPosition = 0;     // current index into the order table
    std::int32_t patternDelay = 0;      // extra ticks of the current row (EEx)
    std::int32_t nextRow = 0;           // row of the next row tick; -1 = not yet decided
    std::int32_t nextOrderPosition = 0; // order position of the next row tick; -1 = keep
};

// What the channels of one row decide together about the next position.
struct RowFlow {
    bool jumped = false;      // a Bxx in this row: a later Dxy keeps its order position
    bool loopPending = false; // an E6x asks to go back to loopTarget
    std::int32_t loopTarget = 0;
};

// Order positions that are played: songLength, bounded by the order table.
std::int32_t songOrderCount(const Module& song);

// The pattern an order position names, or none when it names no pattern or lies beyond the
// song's orders (a song of no orders plays empty rows: silence).
const Pattern* patternAt(const Module& song, std::int32_t orderPosition);

// Rows of the pattern at an order position; 0 when it names no pattern.
std::int32_t rowsAt(const Module& song, std::int32_t orderPosition);

// The cells of the current row, or none for a row outside the pattern (a missing pattern plays
// as a single empty row).
const PatternCell* currentRowCells(const Module& song, const SongPosition& position);

// Moves to the row a row tick plays: the one decided during the previous row, or the top of the
// pattern when a break named a row beyond its end (up to 63).
void enterRow(const Module& song, SongPosition& position);

// Starts a row tick's decisions: nothing decided yet.
void beginRow(SongPosition& position);

// The cell's part in the position flow on its row tick: Bxx, Dxy, E6x, EEx and Fxx. `loopRow`
// and `loopCount` are the channel's pattern-loop state. Returns the tempo an Fxx of 32 or more
// asks for, 0 otherwise (a speed is set in `position`).
std::int32_t rowFlowEffect(const Module& song, SongPosition& position, RowFlow& flow, const PatternCell& cell,
                           std::int32_t& loopRow, std::int32_t& loopCount);

// Ends a row tick's decisions: a pending pattern loop goes back (unless a break or jump in the
// row decided already); otherwise the next row follows, on to the next order position at the
// pattern's end and to the restart position after the last.
void endRow(const Module& song, SongPosition& position, const RowFlow& flow);

// Counts a tick; true when it ended the row (the next tick is a row tick).
bool endTick(SongPosition& position);

// Frames per tick for a bpm at an output rate: floor(rate x 5 / (2 x bpm)); with a tempo factor,
// floor(rate x 5 / (2 x bpm x factor)).
std::int32_t framesPerTick(std::int32_t outputRate, std::int32_t bpm);
std::int32_t framesPerTick(std::int32_t outputRate, std::int32_t bpm, double tempoFactor);
