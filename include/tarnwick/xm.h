/* tarnwick-xm: load Extended Modules (XM) and render them into your own buffers. The threaded audio
 * output is a second library with its own header, tarnwick/xm_device.h. */
#ifndef TARNWICK_XM_H
#define TARNWICK_XM_H

/*
 * Three objects:
 * - TxmModule: what a load made. It never changes once loaded, so any number of threads may read it
 *   and any number of players may play it at once.
 * - TxmPlayer: one playback of one module (position, channels, voices, mixer, gain, mute, solo).
 *   Players are independent: what one plays never depends on what the others do.
 * - TxmDevice (tarnwick/xm_device.h): an audio output that mixes the players attached to it.
 *
 * Thread rules
 * - Module calls may come from any thread at any time, as long as the module is not being freed.
 * - A player's calls may come from any thread; each player serialises its own calls. txmRender on one
 *   thread and a seek, restart, mute, solo or gain on another do not hold each other up for longer
 *   than one short copy: a seek works out its target on a copy of the player away from the render.
 * - Different players never wait for each other, except those attached to the same device, which
 *   its audio thread renders one 20 ms block at a time.
 * - No function calls back into your code.
 *
 * Handles: a freed module, player or device, or any pointer the library did not hand out, gives
 * TxmErrorArgument (0 or NULL from the calls that return a count or a text), also when a later
 * load happens to return the same address.
 *
 * Errors are return codes (TxmResult; negative values). No input, however damaged, and no misuse
 * the library can detect makes it crash.
 */

#include <stddef.h>
#include <stdint.h>

#define TXM_VERSION_MAJOR 1
#define TXM_VERSION_MINOR 0
#define TXM_VERSION_PATCH 0

#ifdef __cplusplus
extern "C" {
#endif

typedef enum TxmResult {
    TxmOk = 0,
    TxmErrorArgument = -1, /* a null pointer, an unknown or freed handle, or a value out of range */
    TxmErrorFile = -2,     /* the file cannot be opened or read */
    TxmErrorModule = -3,   /* the bytes are not a module the engine can play */
    TxmErrorMemory = -4,   /* out of memory */
    TxmErrorState = -5,    /* not now: for example pulling a player that a device renders */
    TxmErrorDevice = -6,   /* no audio device can be opened, or it went away */
    TxmErrorRange = -7     /* a seek target the song never reaches */
} TxmResult;

/* A short English text for a result code; never NULL. */
const char* txmResultText(int32_t result);

/* The library's version at run time: (major << 16) | (minor << 8) | patch. */
uint32_t txmGetVersion(void);

/* ---- Modules ---------------------------------------------------------------------------------- */

typedef struct TxmModule TxmModule;

/* Load a module from bytes in memory (copied: the bytes may go once the call returns) or from a
 * file. On failure *module is NULL and, when error is given, error holds a one-line reason without
 * the path, which you know (at most errorSize bytes with the terminating zero). */
TxmResult txmLoadMemory(const void* bytes, size_t size, TxmModule** module, char* error, size_t errorSize);
TxmResult txmLoadFile(const char* path, TxmModule** module, char* error, size_t errorSize);

/* Releases the module. While players of it live: TxmErrorState and nothing is freed (free the
 * players first). */
TxmResult txmFreeModule(TxmModule* module);

/* Things the loader repaired or had to guess, such as a file that ended early. */
typedef enum TxmWarningKind {
    /* The file ends before the data the module declares, which is read as zeroes (missing sample
     * data plays as silence). The text says where: the file's size and the part being read there,
     * such as "the file ends after 5000 bytes, while pattern 3 is being read; the missing data is
     * read as zeroes" (or instrument N's header, instrument N's sample data, sample N's data, the
     * header). */
    TxmWarningTruncated = 1
} TxmWarningKind;

int32_t txmWarningCount(const TxmModule* module);
/* The text of warning `index`, or NULL outside 0 ... count - 1; *kind is set when kind is given. */
const char* txmWarningText(const TxmModule* module, int32_t index, TxmWarningKind* kind);

/* Names are the file's bytes up to the first zero, trailing spaces removed, zero-terminated.
 * They are not necessarily ASCII or UTF-8. */
typedef struct TxmModuleInfo {
    char title[21];
    char tracker[21];
    int32_t channels;
    int32_t orders; /* entries of the order table that play */
    int32_t patterns;
    int32_t instruments;
    int32_t restartOrder;
    int32_t defaultSpeed; /* ticks per row */
    int32_t defaultBpm;
    int32_t linearFrequencies; /* 1: linear frequency table; 0: Amiga periods */
    int32_t formatVersion;     /* as the file states it: 0x0104 for most */
} TxmModuleInfo;

typedef struct TxmInstrumentInfo {
    char name[23];
    int32_t samples;         /* 0 to 16 */
    int32_t volumeEnvelope;  /* 1 when the instrument has one that plays */
    int32_t panningEnvelope; /* the same for panning */
} TxmInstrumentInfo;

typedef struct TxmSampleInfo {
    char name[23];
    uint32_t length; /* in sample frames */
    uint32_t loopStart;
    uint32_t loopLength; /* 0: no loop */
    int32_t pingPong;    /* 1: the loop plays back and forth */
    int32_t volume;      /* 0 to 64 */
    int32_t finetune;    /* -128 to 127: 128 is a semitone; as loaded (plays never change it) */
    int32_t relativeNote;
    int32_t panning; /* 0 to 255 */
    int32_t bits;    /* 8 or 16, as the file stores the data */
} TxmSampleInfo;

TxmResult txmGetModuleInfo(const TxmModule* module, TxmModuleInfo* info);
/* instrument counts from 1 (as the pattern cells name them); sample from 0. */
TxmResult txmGetInstrumentInfo(const TxmModule* module, int32_t instrument, TxmInstrumentInfo* info);
TxmResult txmGetSampleInfo(const TxmModule* module, int32_t instrument, int32_t sample, TxmSampleInfo* info);

/* The length of `loops` passes (1 or more) through the module at `rate` frames per second, from a dry
 * run of its order, row, jump and loop flow: the frames txmRender hands out before the song ends. */
TxmResult txmGetLength(const TxmModule* module, int32_t rate, int32_t loops, int64_t* frames);

/* One pattern cell as the file stores it. */
typedef struct TxmCell {
    uint8_t note;       /* 0 none, 1 to 96 (1 = C-0), 97 key off */
    uint8_t instrument; /* 0 none, 1 to 128 */
    uint8_t volume;     /* the volume column's byte */
    uint8_t effect;     /* 0 to 35 (10 = A ... 35 = Z) */
    uint8_t parameter;
} TxmCell;

/* Rows of a pattern (patterns count from 0), and the cells of one row: the first `count` channels
 * (at most the module's) go to cells. */
TxmResult txmGetPatternRows(const TxmModule* module, int32_t pattern, int32_t* rows);
TxmResult txmGetPatternRow(const TxmModule* module, int32_t pattern, int32_t row, TxmCell* cells,
                           int32_t count);
/* The pattern an order entry plays. */
TxmResult txmGetOrderPattern(const TxmModule* module, int32_t order, int32_t* pattern);

/* ---- Players ---------------------------------------------------------------------------------- */

typedef struct TxmPlayer TxmPlayer;

/* A playback of `module` from its start at `rate` frames per second (4000 to 96000), for `loops`
 * passes through the song (0: for ever). On failure *player is NULL. The module must outlive it. */
TxmResult txmCreatePlayer(const TxmModule* module, int32_t rate, int32_t loops, TxmPlayer** player);
/* Detaches the player from its device if it is attached, and releases it. */
TxmResult txmFreePlayer(TxmPlayer* player);

/* Fills up to frameCount frames of 16-bit stereo (left, right, native byte order) and returns how
 * many it wrote, fewer only at the song's end (the rest of the buffer is not touched), or a negative
 * TxmResult (TxmErrorState while a device renders the player). The samples are the same whatever
 * buffer sizes you use. */
int32_t txmRender(TxmPlayer* player, int16_t* frames, int32_t frameCount);

/* Seeks to `frame` frames into the song, or to the first time the order entry starts, so the song
 * goes on with the very samples it plays at that point from its start. Past the song's end:
 * TxmErrorRange and the position is kept. The target is worked out on a copy of the player, so a
 * render that runs meanwhile is not held up. */
TxmResult txmSeekFrame(TxmPlayer* player, int64_t frame);
TxmResult txmSeekOrder(TxmPlayer* player, int32_t order);
/* Back to the start, as txmCreatePlayer left it (mute, solo and gain stay). */
TxmResult txmRestart(TxmPlayer* player);

/* Where the player is: when you pull it, exactly the frame txmRender hands out next; on a device, the
 * frame being heard. */
typedef struct TxmPosition {
    int64_t frame; /* frames from the song's start */
    double seconds;
    int32_t order;
    int32_t pattern;
    int32_t row;
    int32_t tick;
    int32_t speed;
    int32_t bpm;
    int32_t ended; /* 1 once the song has played its passes */
} TxmPosition;

TxmResult txmGetPosition(TxmPlayer* player, TxmPosition* position);

/* One channel, for meters, at the same moment as txmGetPosition. */
typedef struct TxmChannelState {
    uint8_t note;       /* the note sounding, 1 to 96; 0 when the channel is silent */
    uint8_t instrument; /* the instrument sounding, 1 to 128; 0 when the channel is silent */
    uint8_t volume;     /* the channel's volume, 0 to 64 */
    uint8_t level;      /* what reaches the output, 0 to 255: peak of the sample times its level */
    uint8_t panning;    /* 0 left, 128 centre, 255 right */
    uint8_t silenced;   /* 1 when muted, or left out by a solo */
} TxmChannelState;

/* The first `count` channels (at most the module's) into states. */
TxmResult txmGetChannelStates(TxmPlayer* player, TxmChannelState* states, int32_t count);

/* Mute and solo, channels counted from 0. A muted channel is silent; while any channel is soloed,
 * only the soloed ones that are not muted are heard. Both persist across seeks and restarts. */
TxmResult txmSetChannelMuted(TxmPlayer* player, int32_t channel, int32_t muted);
TxmResult txmSetChannelSolo(TxmPlayer* player, int32_t channel, int32_t solo);

/* Output gain in decibels, -60 to +24 (0: the engine's own levels, bit for bit). Louder sound is
 * clipped to 16 bits. */
TxmResult txmSetGain(TxmPlayer* player, double decibels);

/* Fills up to frameCount frames of stereo float (left, right) and returns the count as txmRender does.
 * Each value is the mixer's own sum, in the units of the 16-bit output and at the player's gain,
 * divided by 32768, before the 16-bit conversion and its clipping: it may pass -1 to 1. For every value
 * v the 16-bit render would not clip, lrintf(v * 32768) (halves to even) is the 16-bit render's sample.
 * 16-bit and float renders of one player may be mixed: each goes on where the last one stopped. */
int32_t txmRenderFloat(TxmPlayer* player, float* frames, int32_t frameCount);

/* ---- Sound options -------------------------------------------------------------------------------
 * Each player has its own; the defaults give the engine's own samples, bit for bit. They take effect
 * from the next engine block (20 ms) on and persist across seeks and restarts. */

typedef enum TxmInterpolation {
    TxmInterpolationNearest = 0, /* the sample element the position is in: no smoothing */
    TxmInterpolationLinear = 1,  /* between the two neighbouring elements (the default) */
    TxmInterpolationCubic = 2    /* a cubic (Catmull-Rom) curve through four elements */
} TxmInterpolation;

TxmResult txmSetInterpolation(TxmPlayer* player, TxmInterpolation mode);
TxmInterpolation txmGetInterpolation(TxmPlayer* player); /* Linear for an unknown player */

/* Stereo separation in percent, 0 to 200. With M = (L + R) / 2 and S = (L - R) / 2 of the mix, left is
 * M + S x percent / 100 and right M - S x percent / 100: 0 gives both sides the same sound, 100 (the
 * default) leaves the mix as it is, 200 doubles the difference. */
TxmResult txmSetStereoSeparation(TxmPlayer* player, int32_t percent);
int32_t txmGetStereoSeparation(TxmPlayer* player); /* 0 for an unknown player */

/* Tempo factor, 0.25 to 4: ticks last 1 / factor as long (the pitch stays). Positions and
 * txmGetPlayerLength follow it; txmGetLength is the module's own tempo. */
TxmResult txmSetTempoFactor(TxmPlayer* player, double factor);
double txmGetTempoFactor(TxmPlayer* player); /* 0 for an unknown player */

/* Pitch in cents, -1200 to 1200: every voice's frequency times 2^(cents / 1200) (the tempo stays). */
TxmResult txmSetPitchCents(TxmPlayer* player, int32_t cents);
int32_t txmGetPitchCents(TxmPlayer* player); /* 0 for an unknown player */

/* ---- Notes over the music ------------------------------------------------------------------------
 * A game's sound effects from the module it already plays: an instrument of the module started on a
 * channel of its own beyond the song's (eight of them; when all hold a note, the oldest gives its
 * channel up), with its envelopes, fade-out and auto-vibrato, mixed with the song under the player's
 * gain. A note starts (and a release takes effect) at the first tick of the next 20 ms block the player
 * mixes, exactly as the same cell in a pattern would at that tick: the frames already handed out and the
 * block mixed ahead of them (pulled, the one after the frames handed out; on a device, its ring) play on
 * without it. Mute and solo leave notes alone; a seek or
 * restart ends them. Notes sound while the song plays, not after its end. */

/* Plays `note` (1 to 96; 49 is C-4) of `instrument` (1 to the module's count) at `volume` (0 to 64, or
 * -1 for the sample's own) and `panning` (0 to 255, or -1 for the sample's own). Returns the note's id,
 * above 0, or a negative TxmResult. */
int32_t txmPlayNote(TxmPlayer* player, int32_t instrument, int32_t note, int32_t volume, int32_t panning);
/* Releases the note, as a key-off in a pattern would (its fade-out and envelope release play on). A note
 * that has ended or given its channel up: TxmOk, and nothing happens. */
TxmResult txmStopNote(TxmPlayer* player, int32_t note);

/* The frames this player hands out from its start to its end: its rate, passes and tempo factor. For a
 * player of a song played for ever, one pass. */
TxmResult txmGetPlayerLength(TxmPlayer* player, int64_t* frames);

#ifdef __cplusplus
}
#endif

#endif
