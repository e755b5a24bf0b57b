// Effect-column and volume-column actions of one channel in one tick, run by the replay engine.
#pragma once

#include <cstdint>

#include "music/module/position_flow.h"

struct Channel;
struct Instrument;
struct PatternCell;
struct Sample;
struct PlayState;

// A channel's values before its row changed them; a note delay puts them back.
struct HeldValues {
    std::int32_t volume = 0;
    std::int32_t period = 0;
    std::int32_t panning = 0;
};

// One channel in one tick. `sample` is the resolved sample, `finetune` this play's finetune of it
// (E5x sets it).
struct EffectTick {
    PlayState& play;
    Channel& channel;
    const PatternCell& cell;
    const Instrument& instrument;
    const Sample& sample;
    std::int8_t& finetune;
    RowFlow* row;    // tick 0 only: the row's position decisions; none on other ticks
    HeldValues held; // tick 0 only
};

// The effect column's action in this tick: the tick-0 action when `row` is given.
void runEffect(EffectTick& tick);

// The volume slide of 5xy, 6xy and Axy with the remembered parameter.
void volumeSlide(Channel& channel);
