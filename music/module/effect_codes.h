// The command numbers of a pattern cell: effect types, the Exy and Xxy sub-commands, volume-column commands.
#pragma once

#include <cstdint>

// The effect type byte of a cell. Types not named here do nothing.
enum class Effect : std::uint8_t {
    Arpeggio = 0,                  // 0xy
    PortamentoUp = 1,              // 1xx
    PortamentoDown = 2,            // 2xx
    TonePortamento = 3,            // 3xx
    Vibrato = 4,                   // 4xy
    TonePortamentoVolumeSlide = 5, // 5xy
    VibratoVolumeSlide = 6,        // 6xy
    Tremolo = 7,                   // 7xy: no action unless the song plays every effect
    SetPanning = 8,                // 8xx
    SampleOffset = 9,              // 9xx
    VolumeSlide = 10,              // Axy
    PositionJump = 11,             // Bxx
    SetVolume = 12,                // Cxx
    PatternBreak = 13,             // Dxy
    Extended = 14,                 // Exy: the sub-command is x
    SpeedTempo = 15,               // Fxx
    GlobalVolume = 16,             // Gxx
    GlobalVolumeSlide = 17,        // Hxy
    KeyOff = 20,                   // Kxx
    EnvelopePosition = 21,         // Lxx
    PanningSlide = 25,             // Pxy
    MultiRetrigger = 27,           // Rxy
    Tremor = 29,                   // Txy
    ExtraFinePortamento = 33,      // Xxy: the direction is x
};

// The highest effect type a file can name (Z).
constexpr std::uint8_t lastEffectType = 35;

// Sub-commands of Exy, the parameter's high 4 bits. E0x and EFx have no action, nor have E3x and E7x
// unless the song plays every effect.
enum class ExtendedEffect : std::uint8_t {
    FinePortamentoUp = 0x1,
    FinePortamentoDown = 0x2,
    Glissando = 0x3,
    VibratoWaveform = 0x4,
    SetFinetune = 0x5,
    PatternLoop = 0x6,
    TremoloWaveform = 0x7,
    SetPanning = 0x8,
    Retrigger = 0x9,
    FineVolumeUp = 0xA,
    FineVolumeDown = 0xB,
    NoteCut = 0xC,
    NoteDelay = 0xD,
    PatternDelay = 0xE,
};

// Directions of Xxy, the parameter's high 4 bits; other values have no action.
enum class ExtraFineDirection : std::uint8_t { Up = 1, Down = 2 };

// Volume-column commands, the byte's high 4 bits. Bytes 0x10 to 0x50 set the volume instead.
enum class VolumeCommand : std::uint8_t {
    SlideDown = 0x6,
    SlideUp = 0x7,
    FineSlideDown = 0x8,
    FineSlideUp = 0x9,
    VibratoSpeed = 0xA,
    Vibrato = 0xB,
    SetPanning = 0xC,
    PanningSlideLeft = 0xD,
    PanningSlideRight = 0xE,
    TonePortamento = 0xF,
};

// Volume-column bytes that set the volume to byte - firstSetVolumeByte.
constexpr std::uint8_t firstSetVolumeByte = 0x10;
constexpr std::uint8_t lastSetVolumeByte = 0x50;

// Fxx below this sets the speed, from it on the tempo.
constexpr std::uint8_t firstTempoValue = 32;

constexpr std::uint8_t effectCode(Effect effect) {
    return static_cast<std::uint8_t>(effect);
}

// The Exy parameter of a sub-command with its value x (0 to 15).
constexpr std::uint8_t extendedParameter(ExtendedEffect command, std::uint8_t x) {
    return static_cast<std::uint8_t>(static_cast<std::uint8_t>(command) << 4 | (x & 0x0F));
}

// The Xxy parameter of a direction with its value y (0 to 15).
constexpr std::uint8_t extraFineParameter(ExtraFineDirection direction, std::uint8_t y) {
    return static_cast<std::uint8_t>(static_cast<std::uint8_t>(direction) << 4 | (y & 0x0F));
}

// The volume-column byte of a command with its value x (0 to 15).
constexpr std::uint8_t volumeColumnByte(VolumeCommand command, std::uint8_t x) {
    return static_cast<std::uint8_t>(static_cast<std::uint8_t>(command) << 4 | (x & 0x0F));
}

// The volume-column byte that sets the volume to `volume` (0 to 64).
constexpr std::uint8_t setVolumeByte(std::uint8_t volume) {
    return static_cast<std::uint8_t>(firstSetVolumeByte + volume);
}
