// The replay engine: ticks, rows, effects and the song position through the order table.
// Everything here runs on the thread that renders the player, inside the mixing of one block.
#pragma once

struct PlayState;

// One tick of the song: a row on tick 0, the running effects otherwise.
void replayTick(PlayState& play);

// Tick 0 of a row: reads every channel's cell, starts notes, takes in the effect parameters and
// decides the next row.
void processRow(PlayState& play);

// Any other tick: runs every channel's continuous effects.
void processEffects(PlayState& play);
