// The song's position flow through the order table, shared by the replay engine and the song scan.
#include "music/module/position_flow.h"

#include <algorithm>
#include <cmath>

#include "music/module/effect_codes.h"
#include "music/module/module.h"

namespace {

// A break names rows up to 63, whatever the pattern's length.
constexpr std::int32_t lastBreakRow = 63;

// The position after the last order entry; one beyond the song gives order position 0.
std::int32_t restartOrderPosition(const Module& song) {
    const bool valid = song.restartPosition >= 0 && song.restartPosition < songOrderCount(song);
    return valid ? song.restartPosition : 0;
}

// Decides the row after `row` in the current pattern, going on to the next order position at
// the pattern's end.
void advanceFrom(const Module& song, SongPosition& position, std::int32_t row) {
    position.nextRow = row + 1;
    if (position.nextRow >= rowsAt(song, position.orderPosition)) {
        position.nextOrderPosition = position.orderPosition + 1;
        if (position.nextOrderPosition >= songOrderCount(song))
            position.nextOrderPosition = restartOrderPosition(song);
        position.nextRow = 0;
    }
}

std::int32_t high(std::uint8_t parameter) {
    return parameter >> 4;
}
std::int32_t low(std::uint8_t parameter) {
    return parameter & 0x0F;
}

} // namespace

std::int32_t songOrderCount(const Module& song) {
    return std::clamp<std::int32_t>(song.songLength, 0, orderTableSize);
}

const Pattern* patternAt(const Module& song, std::int32_t orderPosition) {
    // Only a song of no orders ever stands beyond them: it plays empty rows, silence.
    if (song.patterns == nullptr || orderPosition < 0 || orderPosition >= songOrderCount(song))
        return nullptr;
    const std::int32_t number = song.orderTable[static_cast<std::size_t>(orderPosition)];
    return number < song.patternCount ? &song.patterns[number] : nullptr;
}

std::int32_t rowsAt(const Module& song, std::int32_t orderPosition) {
    const Pattern* pattern = patternAt(song, orderPosition);
    return pattern != nullptr ? pattern->rows : 0;
}

const PatternCell* currentRowCells(const Module& song, const SongPosition& position) {
    const Pattern* pattern = patternAt(song, position.orderPosition);
    if (pattern == nullptr || pattern->cells == nullptr || position.row < 0 ||
        position.row >= pattern->rows) {
        return nullptr;
    }
    return &pattern->cells[static_cast<std::size_t>(position.row) *
                           static_cast<std::size_t>(std::max<std::int32_t>(song.channelCount, 0))];
}

void enterRow(const Module& song, SongPosition& position) {
    if (position.nextOrderPosition >= 0) position.orderPosition = position.nextOrderPosition;
    if (position.nextRow >= 0) position.row = position.nextRow;
    if (position.row >= rowsAt(song, position.orderPosition)) position.row = 0;
}

void beginRow(SongPosition& position) {
    position.nextRow = -1;
    position.nextOrderPosition = -1;
}

std::int32_t rowFlowEffect(const Module& song, SongPosition& position, RowFlow& flow, const PatternCell& cell,
                           std::int32_t& loopRow, std::int32_t& loopCount) {
    const std::uint8_t parameter = cell.effectParameter;
    switch (static_cast<Effect>(cell.effectType)) {
    case Effect::PositionJump:
        position.nextRow = 0;
        position.nextOrderPosition = parameter < songOrderCount(song) ? parameter : 0;
        flow.jumped = true;
        break;
    case Effect::PatternBreak: {
        const std::int32_t breakRow = 10 * high(parameter) + low(parameter);
        position.nextRow = breakRow > lastBreakRow ? 0 : breakRow;
        if (!flow.jumped) position.nextOrderPosition = position.orderPosition + 1;
        if (position.nextOrderPosition >= songOrderCount(song)) position.nextOrderPosition = 0;
        break;
    }
    case Effect::Extended:
        switch (static_cast<ExtendedEffect>(high(parameter))) {
        case ExtendedEffect::PatternLoop:
            if (low(parameter) == 0) {
                loopRow = position.row;
                break;
            }
            loopCount = loopCount == 0 ? low(parameter) : loopCount - 1;
            if (loopCount != 0) {
                flow.loopPending = true;
                flow.loopTarget = loopRow;
            }
            break;
        case ExtendedEffect::PatternDelay:
            position.patternDelay = low(parameter) * position.speed;
            break;
        default: // the other sub-commands leave the position alone
            break;
        }
        break;
    case Effect::SpeedTempo:
        if (parameter >= firstTempoValue) return parameter;
        position.speed = parameter;
        break;
    default: // the other effects leave the position alone
        break;
    }
    return 0;
}

void endRow(const Module& song, SongPosition& position, const RowFlow& flow) {
    // A pattern loop goes back by deciding the next row as if this row were the one before the
    // loop start; the row itself stays, so the rest of its ticks run its own effects. A break or
    // jump anywhere in the row wins.
    if (flow.loopPending && position.nextRow == -1) advanceFrom(song, position, flow.loopTarget - 1);
    if (position.nextRow == -1) advanceFrom(song, position, position.row);
}

bool endTick(SongPosition& position) {
    ++position.tick;
    if (position.tick < position.speed + position.patternDelay) return false;
    position.patternDelay = 0;
    position.tick = 0;
    return true;
}

std::int32_t framesPerTick(std::int32_t outputRate, std::int32_t bpm) {
    return static_cast<std::int32_t>(std::int64_t{outputRate} * 5 / (2 * std::int64_t{bpm}));
}

std::int32_t framesPerTick(std::int32_t outputRate, std::int32_t bpm, double tempoFactor) {
    // A factor of 1 keeps the integer formula's frames exactly.
    if (tempoFactor == 1.0) return framesPerTick(outputRate, bpm);
    return static_cast<std::int32_t>(std::floor(outputRate * 5.0 / (2.0 * bpm * tempoFactor)));
}
