// The effect column: one switch over the effect types, each with its tick-0 and later-tick action.
#include "music/player/effects.h"

#include <algorithm>

#include "music/module/effect_codes.h"
#include "music/module/module.h"
#include "music/module/position_flow.h"
#include "music/player/channel.h"
#include "music/player/pitch.h"
#include "music/player/player.h"
#include "music/player/voice.h"
#include "music/player/volume_column.h"

namespace {

// Slides, retrigger and global volume stop at 64; set-volume alone may store more.
constexpr std::int32_t maxVolume = 64;
// Portamento up never takes the period below this floor; portamento down has no floor here.
constexpr std::int32_t lowestPortaUpPeriod = 56;

// Each parameter holds two 4-bit halves: 0xA3 gives high 10 and low 3.
std::int32_t high(std::uint8_t parameter) {
    return parameter >> 4;
}
std::int32_t low(std::uint8_t parameter) {
    return parameter & 0x0F;
}

// The row tick's part in the position flow: jumps, breaks, pattern loops and delays, speed and tempo.
void positionEffect(EffectTick& t) {
    // The channel's own loop row and count go by reference, so pattern loops are kept per channel;
    // a nonzero result is taken as a new tempo.
    const std::int32_t tempo =
        rowFlowEffect(*t.play.module, t.play, *t.row, t.cell, t.channel.loopRow, t.channel.loopCount);
    if (tempo != 0) setTempo(t.play, tempo);
}

// Multi-retrigger volume actions 0 to 15; 0 leaves the volume and its flag alone.
void retriggerVolume(Channel& channel) {
    // Action 6 on volume 50 gives 50 x 2 / 3 = 33, action 14 gives 75 and is clamped to 64, and
    // action 8 keeps the volume but still flags it. The default case is only action 15, since the
    // action is a 4-bit half.
    std::int32_t volume = channel.volume;
    switch (channel.retrigAction) {
    case 0:
        return;
    case 1:
        volume -= 1;
        break;
    case 2:
        volume -= 2;
        break;
    case 3:
        volume -= 4;
        break;
    case 4:
        volume -= 8;
        break;
    case 5:
        volume -= 16;
        break;
    case 6:
        volume = volume * 2 / 3;
        break;
    case 7:
        volume >>= 1;
        break;
    case 8:
        break;
    case 9:
        volume += 1;
        break;
    case 10:
        volume += 2;
        break;
    case 11:
        volume += 4;
        break;
    case 12:
        volume += 8;
        break;
    case 13:
        volume += 16;
        break;
    case 14:
        volume = volume * 3 / 2;
        break;
    default:
        volume *= 2;
        break;
    }
    channel.volume = std::clamp(volume, 0, maxVolume);
    channel.updateFlags |= VolumeChanged;
}

// The arpeggio's period offset of a number of semitones, signed for the table in use.
std::int32_t arpeggioDelta(const EffectTick& t, std::int32_t semitones) {
    // Linear periods are 64 units per semitone, so 3 semitones give 192. The Amiga table's offset
    // is the difference of the two notes' periods at this play's finetune.
    if (t.play.module->songFlags & linearFrequencyFlag) return 64 * semitones;
    const std::int32_t note = t.channel.realNote;
    return amigaPeriod(note + semitones, t.finetune) - amigaPeriod(note, t.finetune);
}

void extendedEffect(EffectTick& t) {
    Channel& channel = t.channel;
    const std::int32_t x = low(t.cell.effectParameter);
    // Only tick 0 carries a row, so rowTick tells the row's own tick from the later ticks of the
    // row.
    const bool rowTick = t.row != nullptr;
    const std::int32_t tick = t.play.tick;
    switch (static_cast<ExtendedEffect>(high(t.cell.effectParameter))) {
    case ExtendedEffect::FinePortamentoUp:
        // Fine slides move the period once, on the row tick, by 4 units per parameter step.
        if (rowTick) channel.period = slidePeriod(channel.period, -4 * x);
        break;
    case ExtendedEffect::FinePortamentoDown:
        if (rowTick) channel.period = slidePeriod(channel.period, 4 * x);
        break;
    case ExtendedEffect::VibratoWaveform:
        // Only the low half changes; the tremolo waveform in the high half stays.
        if (rowTick) channel.waveControl = static_cast<std::uint8_t>((channel.waveControl & 0xF0) | x);
        break;
    case ExtendedEffect::Glissando:
        if (rowTick && t.play.module->completeEffects) channel.glissando = static_cast<std::uint8_t>(x);
        break;
    case ExtendedEffect::TremoloWaveform:
        if (rowTick && t.play.module->completeEffects)
            channel.waveControl = static_cast<std::uint8_t>((channel.waveControl & 0x0F) | x << 4);
        break;
    case ExtendedEffect::SetFinetune: // for the rest of this play; the module keeps what it loaded
        // The format's finetunes: x - 8 eighths of a semitone; the intro's song keeps x itself.
        if (rowTick) t.finetune = static_cast<std::int8_t>(t.play.module->completeEffects ? 16 * (x - 8) : x);
        break;
    case ExtendedEffect::PatternLoop:
    case ExtendedEffect::PatternDelay:
        if (rowTick) positionEffect(t);
        break;
    case ExtendedEffect::SetPanning:
        if (rowTick) {
            channel.panning = 16 * x;
            channel.updateFlags |= PanningChanged;
        }
        break;
    case ExtendedEffect::Retrigger:
        // Every x-th later tick restarts the note, so x = 3 at speed 6 restarts at tick 3. With x
        // = 0 the note never restarts, and the check keeps the modulo from dividing by zero.
        if (!rowTick && x != 0 && tick % x == 0)
            channel.updateFlags |= Trigger | FrequencyChanged | VolumeChanged;
        break;
    case ExtendedEffect::FineVolumeUp:
        if (rowTick) {
            // Both directions share one remembered step, and a zero parameter reuses it.
            if (x != 0) channel.fineVolumeSlide = static_cast<std::uint8_t>(x);
            channel.volume = std::min(channel.volume + channel.fineVolumeSlide, maxVolume);
            channel.updateFlags |= VolumeChanged;
        }
        break;
    case ExtendedEffect::FineVolumeDown:
        if (rowTick) {
            if (x != 0) channel.fineVolumeSlide = static_cast<std::uint8_t>(x);
            channel.volume = std::max(channel.volume - channel.fineVolumeSlide, 0);
            channel.updateFlags |= VolumeChanged;
        }
        break;
    case ExtendedEffect::NoteCut:
        if (!rowTick && tick == x) {
            channel.volume = 0;
            channel.updateFlags |= VolumeChanged;
        }
        break;
    case ExtendedEffect::NoteDelay:
        // On the row tick, the values held from before the row are put back so the old note plays
        // on. At tick x the instrument restarts with the note's period, and the volume column is
        // applied after the restart so it wins over the sample's volume. Every other tick ends
        // with the four flags cleared, so the new note does not yet reach the voice.
        if (rowTick) {
            channel.volume = t.held.volume;
            channel.period = t.held.period;
            channel.panning = t.held.panning;
        } else if (tick == x) {
            triggerInstrument(channel, t.sample);
            channel.period = channel.notePeriod;
            channel.updateFlags |= FrequencyChanged;
            if (t.cell.volumeColumn != 0) applyVolumeColumn(channel, t.cell.volumeColumn);
            channel.updateFlags |= Trigger;
            break;
        }
        channel.updateFlags &= ~(FrequencyChanged | VolumeChanged | PanningChanged | Trigger);
        break;
    default: // E0x and EFx do nothing, and E3x and E7x unless the song plays every effect
        break;
    }
}

} // namespace

// The high half wins, so 0x34 raises the volume by 3 per call and never lowers it. VolumeChanged
// is raised even when both halves are zero.
void volumeSlide(Channel& channel) {
    const std::int32_t up = high(channel.volumeSlide);
    const std::int32_t down = low(channel.volumeSlide);
    if (up != 0) {
        channel.volume = std::min(channel.volume + up, maxVolume);
    } else if (down != 0) {
        channel.volume = std::max(channel.volume - down, 0);
    }
    channel.updateFlags |= VolumeChanged;
}

// Tick 0 mostly stores parameters, and later ticks act on the remembered values, so a zero
// parameter continues the last slide.
void runEffect(EffectTick& t) {
    PlayState& song = t.play;
    Channel& channel = t.channel;
    const std::uint8_t parameter = t.cell.effectParameter;
    const std::int32_t x = high(parameter);
    const std::int32_t y = low(parameter);
    const bool rowTick = t.row != nullptr;
    switch (static_cast<Effect>(t.cell.effectType)) {
    case Effect::Arpeggio:
        // The tick modulo 3 cycles through no offset, x and y semitones: 0x37 at speed 6 gives +3,
        // +7, 0, +3, +7 on ticks 1 to 5. A zero parameter leaves the period offset as it was.
        if (!rowTick && parameter != 0) {
            const std::int32_t phase = song.tick % 3;
            channel.periodDelta = phase == 0 ? 0 : arpeggioDelta(t, phase == 1 ? x : y);
            channel.updateFlags |= FrequencyChanged;
        }
        break;
    case Effect::PortamentoUp:
        if (rowTick) {
            // A zero parameter keeps the remembered speed; the slide runs on later ticks only.
            if (parameter != 0) channel.portaUpSpeed = parameter;
        } else {
            // Each later tick moves 4 units per speed step, and clearing periodDelta makes only
            // the slid period sound.
            channel.period =
                std::max(slidePeriod(channel.period, -4 * channel.portaUpSpeed), lowestPortaUpPeriod);
            channel.periodDelta = 0;
            channel.updateFlags |= FrequencyChanged;
        }
        break;
    case Effect::PortamentoDown:
        if (rowTick) {
            if (parameter != 0) channel.portaDownSpeed = parameter;
        } else {
            channel.period = slidePeriod(channel.period, 4 * channel.portaDownSpeed);
            channel.periodDelta = 0;
            channel.updateFlags |= FrequencyChanged;
        }
        break;
    case Effect::TonePortamento:
        if (rowTick) {
            if (parameter != 0) channel.portaSpeed = parameter;
            // The new note only sets the target. Clearing FrequencyChanged and Trigger keeps the
            // playing sample and its pitch, and later ticks slide toward the target.
            channel.portaTarget = channel.notePeriod;
            channel.updateFlags &= ~(FrequencyChanged | Trigger);
        } else {
            channel.periodDelta = 0;
            tonePortamento(channel);
            if (song.module->completeEffects)
                glissando(channel, t.finetune, (song.module->songFlags & linearFrequencyFlag) != 0);
        }
        break;
    case Effect::Vibrato:
        if (rowTick) {
            if (x != 0) channel.vibratoSpeed = static_cast<std::uint8_t>(x);
            if (y != 0) channel.vibratoDepth = static_cast<std::uint8_t>(y);
            // The offset is applied on the row tick too, while advanceVibrato runs only on later
            // ticks.
            vibrato(channel);
        } else {
            vibrato(channel);
            advanceVibrato(channel);
        }
        break;
    case Effect::TonePortamentoVolumeSlide:
        if (rowTick) {
            // Here the parameter feeds the volume slide; the portamento uses its remembered speed.
            channel.portaTarget = channel.notePeriod;
            if (parameter != 0) channel.volumeSlide = parameter;
            channel.updateFlags &= ~(FrequencyChanged | Trigger);
        } else {
            channel.periodDelta = 0;
            tonePortamento(channel);
            if (song.module->completeEffects)
                glissando(channel, t.finetune, (song.module->songFlags & linearFrequencyFlag) != 0);
            volumeSlide(channel);
        }
        break;
    case Effect::VibratoVolumeSlide:
        if (rowTick) {
            if (parameter != 0) channel.volumeSlide = parameter;
            vibrato(channel);
        } else {
            vibrato(channel);
            advanceVibrato(channel);
            volumeSlide(channel);
        }
        break;
    case Effect::Tremolo:
        // Without completeEffects this effect does nothing, not even storing its speed and depth.
        if (!song.module->completeEffects) break;
        if (rowTick) {
            if (x != 0) channel.tremoloSpeed = static_cast<std::uint8_t>(x);
            if (y != 0) channel.tremoloDepth = static_cast<std::uint8_t>(y);
        } else {
            tremolo(channel);
        }
        break;
    case Effect::SetPanning:
        if (rowTick) {
            // Unlike the extended set-panning's 16 x x, the full 0 to 255 parameter is stored.
            channel.panning = parameter;
            channel.updateFlags |= PanningChanged;
        }
        break;
    case Effect::SampleOffset:
        if (rowTick) {
            // A zero parameter reuses the last offset. Offsets count 256 elements, so 0x10 starts
            // at 4096. An offset at or past the loop's end, summed in 64 bits, cancels the trigger
            // and stops the voice instead.
            if (parameter != 0) channel.sampleOffset = parameter;
            const std::uint32_t offset = 256u * static_cast<std::uint32_t>(channel.sampleOffset);
            const std::uint64_t loopEnd = std::uint64_t{t.sample.loopStart} + t.sample.loopLength;
            if (offset < loopEnd) {
                t.play.voices.voices[static_cast<std::size_t>(channel.voiceIndex)].startOffset = offset;
            } else {
                channel.updateFlags = static_cast<std::uint8_t>((channel.updateFlags & ~Trigger) | StopVoice);
            }
        }
        break;
    case Effect::VolumeSlide:
        if (rowTick) {
            if (parameter != 0) channel.volumeSlide = parameter;
        } else {
            volumeSlide(channel);
        }
        break;
    case Effect::PositionJump:
    case Effect::PatternBreak:
    case Effect::SpeedTempo:
        if (rowTick) positionEffect(t);
        break;
    case Effect::SetVolume: // values above 64 are kept
        if (rowTick) {
            channel.volume = parameter;
            channel.updateFlags |= VolumeChanged;
        }
        break;
    case Effect::Extended:
        extendedEffect(t);
        break;
    case Effect::GlobalVolume:
        if (rowTick) {
            // The song-wide volume is capped at 64. Only this channel is flagged, so other
            // channels take the new volume at their next volume update.
            song.globalVolume = std::min<std::int32_t>(parameter, maxVolume);
            channel.updateFlags |= VolumeChanged;
        }
        break;
    case Effect::GlobalVolumeSlide:
        if (rowTick) {
            if (parameter != 0) song.globalVolumeSlide = parameter;
        } else if (high(song.globalVolumeSlide) != 0) {
            song.globalVolume = std::min(song.globalVolume + high(song.globalVolumeSlide), maxVolume);
        } else if (low(song.globalVolumeSlide) != 0) {
            song.globalVolume = std::max(song.globalVolume - low(song.globalVolumeSlide), 0);
        }
        break;
    case Effect::KeyOff: // taken in before the envelopes step
        break;
    case Effect::EnvelopePosition:
        // This acts only with the volume envelope on; the parameter is the envelope tick to jump
        // to.
        if (rowTick && (t.instrument.volumeType & EnvelopeOn)) {
            setVolumeEnvelopePosition(channel, t.instrument, parameter);
        }
        break;
    case Effect::PanningSlide:
        if (rowTick) {
            // The row tick raises PanningChanged only with a new parameter; later ticks slide with
            // the high half first, within 0 to 255.
            if (parameter != 0) {
                channel.panningSlide = parameter;
                channel.updateFlags |= PanningChanged;
            }
        } else {
            if (high(channel.panningSlide) != 0) {
                channel.panning = std::min(channel.panning + high(channel.panningSlide), 255);
            } else if (low(channel.panningSlide) != 0) {
                channel.panning = std::max(channel.panning - low(channel.panningSlide), 0);
            }
            channel.updateFlags |= PanningChanged;
        }
        break;
    case Effect::MultiRetrigger:
        if (rowTick) {
            // A zero parameter keeps both action and interval, and 0x63 at speed 6 retriggers on
            // tick 3 with the volume at two thirds. An interval of 0 never retriggers and avoids a
            // modulo by zero.
            if (parameter != 0) {
                channel.retrigAction = static_cast<std::uint8_t>(x);
                channel.retrigInterval = static_cast<std::uint8_t>(y);
            }
        } else if (channel.retrigInterval != 0 && song.tick % channel.retrigInterval == 0) {
            retriggerVolume(channel);
            channel.updateFlags |= Trigger;
        }
        break;
    case Effect::Tremor:
        if (rowTick && parameter != 0) {
            // Each half is stored plus one, so a zero half is stored as 1; tremor runs on every
            // tick, the row tick included.
            channel.tremorOn = static_cast<std::uint8_t>(x + 1);
            channel.tremorOff = static_cast<std::uint8_t>(y + 1);
        }
        tremor(channel);
        break;
    case Effect::ExtraFinePortamento:
        // Extra-fine slides act once per row by 1 unit per step, a quarter of the fine slides' 4;
        // a zero half reuses that direction's own remembered speed.
        if (!rowTick) break;
        switch (static_cast<ExtraFineDirection>(x)) {
        case ExtraFineDirection::Up:
            if (y != 0) channel.extraFineUpSpeed = static_cast<std::uint8_t>(y);
            channel.period = slidePeriod(channel.period, -channel.extraFineUpSpeed);
            break;
        case ExtraFineDirection::Down:
            if (y != 0) channel.extraFineDownSpeed = static_cast<std::uint8_t>(y);
            channel.period = slidePeriod(channel.period, channel.extraFineDownSpeed);
            break;
        default: // other directions do nothing
            break;
        }
        break;
    default: // the types without an action
        break;
    }
}
