// The replay engine: ticks, rows, and the song position through the order table.
#include "music/player/replay.h"

#include <algorithm>

#include "music/module/effect_codes.h"
#include "music/module/module.h"
#include "music/module/position_flow.h"
#include "music/player/channel.h"
#include "music/player/effects.h"
#include "music/player/pitch.h"
#include "music/player/player.h"
#include "music/player/volume_column.h"

namespace {

// A cell holds a note to play for 1 to 96; the sample map has no entry for other values, which
// are not notes (97 arrives from the loader as the key-off 255).
bool isPlayableNote(std::uint8_t note) {
    return note >= 1 && note <= sampleMapSize;
}

std::int32_t playingChannelCount(const PlayState& play) {
    return static_cast<std::int32_t>(play.channels.size());
}

// References into the module and play, so a Resolved is only good while both stay in place;
// finetune is a reference so an effect that changes it writes into the play's table, or into the
// scratch value for silent records.
struct Resolved {
    const Instrument& instrument;
    const Sample& sample;
    std::int8_t& finetune; // the play's finetune of the sample
};

// The channel's instrument and the sample its last note maps to; unknown instruments, unmapped
// notes and empty slots play the shared silent records, whose finetune is a scratch value of the
// play that every resolve puts back to 0.
Resolved resolveInstrument(PlayState& play, const Channel& channel) {
    const Module& module = *play.module;
    // Reset on every resolve so a finetune an effect wrote into the scratch for one channel does
    // not carry over to the next channel that resolves to a silent record.
    play.emptyFinetune = 0;
    if (module.instruments == nullptr || channel.instrumentIndex >= module.instrumentCount) {
        return {emptyInstrument, emptySample, play.emptyFinetune};
    }
    const Instrument& instrument = module.instruments[channel.instrumentIndex];
    // noteIndex is 0-based; an index outside the map, a slot at or past maxSamplesPerInstrument,
    // or a null or shared empty slot keeps the instrument (so its envelopes still run) but plays
    // the silent sample.
    if (channel.noteIndex < sampleMapSize) {
        const std::uint8_t slot = instrument.sampleMap[channel.noteIndex];
        if (slot < maxSamplesPerInstrument && instrument.samples[slot] != nullptr &&
            instrument.samples[slot] != &emptySample) {
            // Finetune is kept per instrument and slot, so channels playing the same sample share
            // one value.
            return {instrument, *instrument.samples[slot], play.finetunes[channel.instrumentIndex][slot]};
        }
    }
    return {instrument, emptySample, play.emptyFinetune};
}

void stepVolumeEnvelope(Channel& channel, const Instrument& instrument) {
    stepEnvelope(channel, channel.volumeEnvelopeState, instrument.volumeEnvelope.data(),
                 instrument.volumePointCount, instrument.volumeType, instrument.volumeSustainPoint,
                 instrument.volumeLoopStartPoint, instrument.volumeLoopEndPoint, VolumeChanged);
}

void stepPanningEnvelope(Channel& channel, const Instrument& instrument) {
    // Only the panning envelope checks its own on-flag here; callers check the volume envelope
    // because with it off a key-off cuts the note instead.
    if ((instrument.panningType & EnvelopeOn) && !channel.panningEnvelopeState.done) {
        stepEnvelope(channel, channel.panningEnvelopeState, instrument.panningEnvelope.data(),
                     instrument.panningPointCount, instrument.panningType, instrument.panningSustainPoint,
                     instrument.panningLoopStartPoint, instrument.panningLoopEndPoint, PanningChanged);
    }
}

void processChannelRow(PlayState& song, Channel& channel, const PatternCell& cell, RowFlow& flow) {
    const auto effect = static_cast<Effect>(cell.effectType);
    // A tone portamento keeps the current instrument and note index, so the note only sets
    // notePeriod as the target while period keeps its value and glides.
    const bool portaNote = effect == Effect::TonePortamento || effect == Effect::TonePortamentoVolumeSlide;
    const bool hasNote = isPlayableNote(cell.note);
    if (cell.instrument != 0 && !portaNote)
        channel.instrumentIndex = static_cast<std::uint8_t>(cell.instrument - 1);
    if (hasNote && !portaNote) channel.noteIndex = static_cast<std::uint8_t>(cell.note - 1);
    // Resolved after the indices change so the new note's sample and finetune are used for its
    // period.
    const Resolved resolved = resolveInstrument(song, channel);
    const Instrument& instrument = resolved.instrument;
    // Taken before this row changes volume, period or panning, for the effect to read.
    const HeldValues held{channel.volume, channel.period, channel.panning};

    channel.volumeDelta = 0;
    channel.updateFlags = 0;
    // Trigger is assigned, not added, so it is set only on rows with a note; the next step adds
    // the frequency and volume flags on every row.
    if (hasNote) {
        setNotePeriod(channel, cell.note, resolved.sample, resolved.finetune,
                      (song.module->songFlags & linearFrequencyFlag) != 0);
        if (!portaNote) channel.period = channel.notePeriod;
        channel.updateFlags = Trigger;
    }
    channel.periodDelta = 0;
    channel.updateFlags |= FrequencyChanged | VolumeChanged;
    // The volume column follows the instrument trigger so it acts on the state the trigger leaves.
    if (cell.instrument != 0) triggerInstrument(channel, resolved.sample);
    if (cell.volumeColumn != 0) applyVolumeColumn(channel, cell.volumeColumn);
    // The key-off is set before the envelope step and fadeout below, so both already see it on
    // this row.
    if (cell.note == keyOffNote || effect == Effect::KeyOff) channel.keyOff = 1;
    if (instrument.volumeType & EnvelopeOn) {
        if (!channel.volumeEnvelopeState.done) stepVolumeEnvelope(channel, instrument);
    } else if (channel.keyOff) {
        keyOffCut(channel);
    }
    stepPanningEnvelope(channel, instrument);
    if (channel.keyOff) fadeoutStep(channel, instrument);
    // Only tick 0 passes the row flow, through which effects can change the next row; the effect
    // ticks pass none.
    EffectTick tick{song, channel, cell, instrument, resolved.sample, resolved.finetune, &flow, held};
    runEffect(tick);
    // Auto-vibrato and the voice update come last so they see the period, volume and panning after
    // every effect.
    autoVibrato(channel, instrument);
    updateVoice(channel, resolved.sample, song);
}

void processChannelEffects(PlayState& song, Channel& channel, const PatternCell& cell) {
    // No cell note or instrument is read on these ticks; the channel resolves with the indices
    // from its last row.
    const Resolved resolved = resolveInstrument(song, channel);
    const Instrument& instrument = resolved.instrument;
    channel.volumeDelta = 0;
    channel.periodDelta = 0;
    channel.updateFlags = 0;
    if ((instrument.volumeType & EnvelopeOn) && !channel.volumeEnvelopeState.done) {
        stepVolumeEnvelope(channel, instrument);
    }
    stepPanningEnvelope(channel, instrument);
    if (channel.keyOff) fadeoutStep(channel, instrument);
    // The volume column's continuous part runs before the effect, so both can act on the same
    // tick.
    runVolumeColumn(channel, cell.volumeColumn);
    EffectTick tick{song, channel, cell, instrument, resolved.sample, resolved.finetune, nullptr, {}};
    runEffect(tick);
    autoVibrato(channel, instrument);
    updateVoice(channel, resolved.sample, song);
}

// Stands in for each channel's cell when the row has no cells, so envelopes, fadeout and effects
// still run.
const PatternCell emptyCell{};

} // namespace

void processRow(PlayState& song) {
    // beginRow comes before any cell is read, and endRow after every channel, with the flow they
    // all filled.
    beginRow(song);
    RowFlow flow;
    const PatternCell* cells = currentRowCells(*song.module, song);
    const std::int32_t count = playingChannelCount(song);
    for (std::int32_t c = 0; c < count; ++c) {
        processChannelRow(song, song.channels[c], cells != nullptr ? cells[c] : emptyCell, flow);
    }
    endRow(*song.module, song, flow);
}

void processEffects(PlayState& song) {
    const PatternCell* cells = currentRowCells(*song.module, song);
    const std::int32_t count = playingChannelCount(song);
    for (std::int32_t c = 0; c < count; ++c) {
        processChannelEffects(song, song.channels[c], cells != nullptr ? cells[c] : emptyCell);
    }
}

void replayTick(PlayState& song) {
    if (song.tick != 0) {
        processEffects(song);
    } else {
        // On tick 0 the position is entered before its row is read; endTick follows either branch.
        enterRow(*song.module, song);
        processRow(song);
    }
    endTick(song);
}
