// Tracker-style text for pattern cells, so the song can be written down as it would be read in a tracker.
//
// A cell is up to four fields separated by blanks; fields left out at the end are empty:
//   note        "C-4", "F#5" (C-0 to B-7), "===" key-off, dots for none
//   instrument  two hex digits 01 to 80, dots for none
//   volume      two hex digits 00 to 40 set the volume; a sign or letter and one hex digit give the
//               other commands: -x slide down, +x slide up, Dx fine down, Ux fine up, Sx vibrato speed,
//               Vx vibrato, Px panning, Lx panning slide left, Rx panning slide right, Mx tone portamento
//   effect      type 0-9 or A-Z and two hex digits ("A0F", "308"), dots for none
// A phrase is one cell per row, each ended by '|' (the last one may go without); an empty slot is an
// empty row, so "A-4 05|||" is a note followed by two empty rows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/module/module_description.h"

bool parseCell(std::string_view text, ModuleCell& cell, std::string& error);
bool parsePhrase(std::string_view text, std::vector<ModuleCell>& cells, std::string& error);

// "C-4" for 49; notes outside 1 to 96 give "???".
std::string noteName(int note);
