// The replay engine: ticks, rows, effects and the song position through the order table.
// Everything here runs on the audio thread inside the filling of one block.
#pragma once

struct Song;

// One tick of the song: a row on tick 0, the running effects otherwise. The song's tick handler.
void replayTick(Song& song);

// Tick 0 of a row: reads every channel's cell, starts notes, takes in the effect parameters and
// decides the next row.
void processRow(Song& song);

// Any other tick: runs every channel's continuous effects.
void processEffects(Song& song);
