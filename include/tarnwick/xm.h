/* tarnwick-xm: load Extended Modules (XM) and play them into your own buffers or on the library's audio
 * thread. */
#ifndef TARNWICK_XM_H
#define TARNWICK_XM_H

/*
 * Thread rules
 * - Every function may be called from any thread: the library serialises the calls with one
 *   lock. The threaded output's audio thread takes a lock of its own for each 20 ms block it
 *   mixes (well under a millisecond of work), and calls that change what plays (start, stop,
 *   seek, restart, pause, mute, solo, gain, free) wait for it. A seek holds that lock while it
 *   renders silently up to the target (a fraction of a millisecond per second of song), so with
 *   the threaded output a seek many minutes into a song can hold up the sound for a moment.
 * - Loading takes neither lock (only a short one of its own), so a song can be loaded while
 *   another plays.
 * - txmRender (pull mode) may run on your own audio callback's thread while other threads call
 *   the rest; it waits while one of them holds the library's lock.
 * - A song must not be used by one thread while another frees it.
 * - No function calls back into your code.
 *
 * One song plays at a time, because the engine's voices belong to channel numbers: starting a
 * song stops the one that was playing (it stays loaded and can be started again).
 *
 * Errors are return codes (TxmResult; negative values). No input, however damaged, and no
 * misuse the library can detect (null pointers, values out of range, a song that is not
 * playing, a song freed before) makes it crash.
 */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum TxmResult {
    TxmOk = 0,
    TxmErrorArgument = -1, /* a null pointer, an unknown song or a value out of range */
    TxmErrorFile = -2,     /* the file cannot be opened or read */
    TxmErrorModule = -3,   /* the bytes are not an XM module the engine can play */
    TxmErrorMemory = -4,   /* out of memory */
    TxmErrorState = -5,    /* not now: the song is not playing, or not in the needed output mode */
    TxmErrorDevice = -6,   /* no audio device can be opened */
    TxmErrorRange = -7     /* a seek target the song never reaches */
} TxmResult;

/* A short English text for a result code; never NULL. */
const char* txmResultText(int32_t result);

/* A loaded module. Opaque; free it with txmFree. */
typedef struct TxmSong TxmSong;

/* Load a module from bytes in memory (copied: the bytes may go once the call returns) or from
 * a file. On failure *song is NULL and, when error is given, error holds a one-line reason
 * without the path, which you know (at most errorSize bytes with the terminating zero). */
TxmResult txmLoadMemory(const void* bytes, size_t size, TxmSong** song, char* error, size_t errorSize);
TxmResult txmLoadFile(const char* path, TxmSong** song, char* error, size_t errorSize);

/* Stops the song if it plays and releases it. NULL or an unknown song: TxmErrorArgument. */
TxmResult txmFree(TxmSong* song);

/* Things the loader repaired or had to guess, such as a file that ended early (its missing
 * sample data plays as silence). */
typedef enum TxmWarningKind {
    /* The file ends before the data the module declares, which is read as zeroes. The text:
     * "the file ends N bytes before the data the module declares; they are read as zeroes", N
     * counted from the furthest byte the loader asked for. */
    TxmWarningTruncated = 1
} TxmWarningKind;

int32_t txmWarningCount(const TxmSong* song);
/* The text of warning `index`, or NULL outside 0 ... count - 1; *kind is set when kind is given. */
const char* txmWarningText(const TxmSong* song, int32_t index, TxmWarningKind* kind);

/* Names are the file's bytes up to the first zero, trailing spaces removed, zero-terminated.
 * They are not necessarily ASCII or UTF-8. */
typedef struct TxmSongInfo {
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
} TxmSongInfo;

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
    int32_t finetune;    /* -128 to 127: 128 is a semitone */
    int32_t relativeNote;
    int32_t panning; /* 0 to 255 */
    int32_t bits;    /* 8 or 16, as the file stores the data */
} TxmSampleInfo;

TxmResult txmGetSongInfo(const TxmSong* song, TxmSongInfo* info);
/* instrument counts from 1 (as the pattern cells name them); sample from 0. */
TxmResult txmGetInstrumentInfo(const TxmSong* song, int32_t instrument, TxmInstrumentInfo* info);
TxmResult txmGetSampleInfo(const TxmSong* song, int32_t instrument, int32_t sample, TxmSampleInfo* info);

/* The length of `loops` passes through the song at `rate` frames per second, from a dry run of
 * its order, row, jump and loop flow: the frames txmRender hands out before the song ends. */
TxmResult txmGetLength(const TxmSong* song, int32_t rate, int32_t loops, int64_t* frames);

/* One pattern cell as the file stores it. */
typedef struct TxmCell {
    uint8_t note;       /* 0 none, 1 to 96 (1 = C-0), 97 key off */
    uint8_t instrument; /* 0 none, 1 to 128 */
    uint8_t volume;     /* the volume column's byte */
    uint8_t effect;     /* 0 to 35 (10 = A ... 35 = Z) */
    uint8_t parameter;
} TxmCell;

/* Rows of a pattern (patterns count from 0), and the cells of one row: the first `count`
 * channels (at most the song's) go to cells. */
TxmResult txmGetPatternRows(const TxmSong* song, int32_t pattern, int32_t* rows);
TxmResult txmGetPatternRow(const TxmSong* song, int32_t pattern, int32_t row, TxmCell* cells, int32_t count);
/* The pattern an order entry plays. */
TxmResult txmGetOrderPattern(const TxmSong* song, int32_t order, int32_t* pattern);

typedef enum TxmOutput {
    TxmOutputPull = 0,   /* no thread: you call txmRender for every buffer */
    TxmOutputDevice = 1, /* the library's audio thread plays on the default audio device */
    TxmOutputSilent = 2  /* the same thread and timing, but nothing is heard */
} TxmOutput;

/* Starts the song from its beginning at `rate` frames per second (4000 to 96000), stopping the
 * song that played before. The song plays `loops` passes through it and then ends (the pull
 * render hands out no more frames, the threaded output plays silence); 0 plays it for ever. */
TxmResult txmStart(TxmSong* song, int32_t rate, TxmOutput output, int32_t loops);

/* Why the last txmStart that returned TxmErrorDevice could not open the device, in the audio
 * system's own words where it gave some ("" when it gave none). Valid until the next txmStart. */
const char* txmDeviceErrorText(void);

/* Stops the song and closes the output. TxmErrorState when it is not playing. */
TxmResult txmStop(TxmSong* song);

/* Threaded output only: 1 pauses what is heard at once, 0 resumes with exactly the next samples
 * (none lost, none repeated). While paused the position (txmGetPosition's frame) stands still.
 * Seeks, mute, solo and gain work while paused and are heard on resuming, a seek after the
 * output's latency as always. Pausing a paused song or resuming a playing one is harmless.
 * txmStart and txmRestart leave the output playing, not paused. Pull mode: TxmErrorState (you pace
 * it yourself by calling txmRender); a song that is not playing: TxmErrorState. */
TxmResult txmSetPaused(TxmSong* song, int32_t paused);

/* Pull mode: fills up to frameCount frames of 16-bit stereo (left, right, native byte order)
 * and returns how many it wrote, fewer only at the song's end (the rest of the buffer is not
 * touched), or a negative TxmResult. The samples are the same whatever buffer sizes you use. */
int32_t txmRender(TxmSong* song, int16_t* frames, int32_t frameCount);

/* Seeks to `frame` frames into the song, or to the first time the order entry starts, by
 * rendering silently from the start (or on from where it is), so the song goes on with the
 * very samples it plays at that point from its start. Past the song's end: TxmErrorRange and
 * the position is kept. With the threaded output the seek is heard after the output's latency
 * (about 0.2 s). */
TxmResult txmSeekFrame(TxmSong* song, int64_t frame);
TxmResult txmSeekOrder(TxmSong* song, int32_t order);
/* Back to the start, as txmStart left it. */
TxmResult txmRestart(TxmSong* song);

/* Where the song is: the frame next handed out in pull mode, the frame heard now with the
 * threaded output. Order, pattern and row are those of the 20 ms block that holds the frame. */
typedef struct TxmPosition {
    int64_t frame; /* frames from the song's start */
    double seconds;
    int32_t order;
    int32_t pattern;
    int32_t row;
    int32_t speed;
    int32_t bpm;
    int32_t ended; /* 1 once the song has played its passes */
} TxmPosition;

/* TxmErrorDevice once the audio device has gone away (unplugged, or its server ended): the
 * threaded output then plays on silently until txmStop. */
TxmResult txmGetPosition(TxmSong* song, TxmPosition* position);

/* One channel, for meters, at the same moment as txmGetPosition. */
typedef struct TxmChannelState {
    uint8_t note;       /* the note sounding, 1 to 96; 0 when the channel is silent */
    uint8_t instrument; /* the instrument sounding, 1 to 128; 0 when the channel is silent */
    uint8_t volume;     /* the channel's volume, 0 to 64 */
    uint8_t level;      /* what reaches the output, 0 to 255: peak of the sample times its level */
    uint8_t panning;    /* 0 left, 128 centre, 255 right */
    uint8_t silenced;   /* 1 when muted, or left out by a solo */
} TxmChannelState;

/* The first `count` channels (at most the song's) into states. */
TxmResult txmGetChannelStates(TxmSong* song, TxmChannelState* states, int32_t count);

/* Mute and solo, channels counted from 0. A muted channel is silent; while any channel is
 * soloed, only the soloed ones that are not muted are heard. Both persist across start and stop. */
TxmResult txmSetChannelMuted(TxmSong* song, int32_t channel, int32_t muted);
TxmResult txmSetChannelSolo(TxmSong* song, int32_t channel, int32_t solo);

/* Output gain in decibels, -60 to +24 (0: the engine's own levels, bit for bit). Louder sound
 * is clipped to 16 bits. Persists across start and stop. */
TxmResult txmSetGain(TxmSong* song, double decibels);

#ifdef __cplusplus
}
#endif

#endif
