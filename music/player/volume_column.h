// The volume column of a cell: its tick-0 action and its action on the other ticks.
#pragma once

#include <cstdint>

struct Channel;

// The tick-0 meaning of a volume-column byte.
void applyVolumeColumn(Channel& channel, std::uint8_t byte);

// The volume column's action on ticks other than 0.
void runVolumeColumn(Channel& channel, std::uint8_t byte);
