// Replay state of one module channel: envelopes, fade-out, and the per-tick update of its voice.
#pragma once

#include <cstdint>

struct EnvelopePoint;
struct Instrument;
struct Sample;
struct PlayState;

// What updateVoice sends to the voice in the current tick (bits of Channel::updateFlags).
enum UpdateFlag : std::uint8_t {
    FrequencyChanged = 1,
    VolumeChanged = 2,
    PanningChanged = 4,
    Trigger = 8,
    StopVoice = 0x20,
};

// Fade-out level of a note that is not fading.
constexpr std::int32_t fadeoutFull = 65536;

// One envelope of a playing note; `value` and `step` are 16.16 fixed point.
struct EnvelopeState {
    std::int32_t tick = 0;       // ticks since the envelope started
    std::int32_t pointIndex = 0; // the point the envelope is heading for
    std::int32_t value = 0;
    std::int32_t output = 0; // 0 to 64; volume starts at 64, panning at 32
    std::int32_t step = 0;   // change of value per tick
    std::uint8_t done = 0;   // 1 once the last point is reached
};

// One module channel; channel i always plays through voice i of its player's pool.
struct Channel {
    std::uint8_t noteIndex = 0;   // last note minus 1, 0 to 95
    std::uint8_t updateFlags = 0; // UpdateFlag bits of the current tick
    std::int32_t voiceIndex = 0;  // the voice it plays through
    std::int32_t period = 0;      // linear: 64 units per semitone; Amiga: Amiga period
    std::int32_t volume = 0;      // 0 to 64; set-volume may store up to 255
    std::int32_t panning = 0;
    std::int32_t volumeDelta = 0; // this tick only (tremor)
    std::int32_t periodDelta = 0; // this tick only (arpeggio, vibrato, auto-vibrato)
    EnvelopeState volumeEnvelopeState;
    EnvelopeState panningEnvelopeState;
    std::int32_t fadeoutVolume = 0; // 65536 no fade, 0 silent
    std::int32_t autoVibratoPosition = 0;
    std::int32_t autoVibratoSweep = 0;
    std::uint8_t keyOff = 0;
    std::uint8_t instrumentIndex = 0;
    std::uint8_t realNote = 0;
    std::int32_t notePeriod = 0;
    std::int32_t sampleOffset = 0;
    std::uint8_t portaDownSpeed = 0;
    std::uint8_t portaUpSpeed = 0;
    std::uint8_t extraFineDownSpeed = 0;
    std::uint8_t extraFineUpSpeed = 0;
    std::uint8_t volumeSlide = 0;
    std::uint8_t panningSlide = 0;
    std::uint8_t retrigAction = 0;
    std::uint8_t retrigInterval = 0;
    std::int32_t portaTarget = 0;
    std::uint8_t portaSpeed = 0;
    std::int8_t vibratoPosition = 0; // -32 to 31
    std::uint8_t vibratoSpeed = 0;
    std::uint8_t vibratoDepth = 0;
    std::uint8_t tremorCount = 0;
    std::uint8_t tremorOn = 0;
    std::uint8_t tremorOff = 0;
    std::int32_t loopRow = 0;
    std::int32_t loopCount = 0;
    std::uint8_t waveControl = 0;    // low 4 bits: last E4x; high 4 bits: last E7x
    std::int8_t tremoloPosition = 0; // -32 to 31
    std::uint8_t tremoloSpeed = 0;
    std::uint8_t tremoloDepth = 0;
    std::uint8_t glissando = 0; // E3x: tone portamento heard in semitones
    std::uint8_t fineVolumeSlide = 0;
};

// A fresh start of an instrument: the sample's volume and panning, envelopes, fade-out, key-off,
// auto-vibrato and tremor from the beginning.
void triggerInstrument(Channel& channel, const Sample& sample);

// One tick of one envelope; `flag` is VolumeChanged or PanningChanged.
void stepEnvelope(Channel& channel, EnvelopeState& state, const EnvelopePoint* points,
                  std::int32_t pointCount, std::uint8_t type, std::uint8_t sustainPoint,
                  std::uint8_t loopStartPoint, std::uint8_t loopEndPoint, std::uint8_t flag);

// Moves the volume envelope to tick `position` (Lxx).
void setVolumeEnvelopePosition(Channel& channel, const Instrument& instrument, std::int32_t position);

// A released note without a volume envelope is silent from its row on.
void keyOffCut(Channel& channel);

// One tick of fade-out of a released note.
void fadeoutStep(Channel& channel, const Instrument& instrument);

// Sends what changed in this tick (updateFlags) to the channel's voice.
void updateVoice(Channel& channel, const Sample& sample, PlayState& play);
