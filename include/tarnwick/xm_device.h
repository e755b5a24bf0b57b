/* tarnwick-xm-device: the library's threaded audio output, mixing any number of players. */
#ifndef TARNWICK_XM_DEVICE_H
#define TARNWICK_XM_DEVICE_H

/*
 * A device owns an audio thread that renders the attached players one 20 ms block at a time into a
 * ring the audio system plays. Each attached player is rendered at its own gain and the results are
 * summed (then clipped to 16 bits). A player attached to a device cannot be pulled with txmRender
 * (TxmErrorState) until it is detached. Players attached to one device must have the device's rate.
 *
 * Device calls may come from any thread; attach, detach, pause and close wait for the block being
 * mixed. A seek of an attached player is worked out away from the audio thread, so the device never
 * falls silent for it.
 */

#include "tarnwick/xm.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TxmDevice TxmDevice;

typedef struct TxmDeviceOptions {
    /* The ring's length in milliseconds, a multiple of the 20 ms block: 40 to 1000 (0: 400, twenty
     * blocks). A short ring hears changes sooner; a long one survives a busy machine better. */
    int32_t ringMilliseconds;
    /* 1: open no audio device, but keep the same timing (the position follows the clock): for
     * machines and tests without sound. */
    int32_t silent;
} TxmDeviceOptions;

/* Opens an output at `rate` frames per second (4000 to 96000). options NULL: the default audio device
 * and a 400 ms ring. On failure *device is NULL and the result is TxmErrorDevice; txmDeviceErrorText
 * then says why. */
TxmResult txmOpenDevice(int32_t rate, const TxmDeviceOptions* options, TxmDevice** device);

/* Why the last txmOpenDevice that returned TxmErrorDevice could not open the device, in the audio
 * system's own words where it gave some ("" when it gave none). */
const char* txmDeviceErrorText(void);

/* Detaches every player (they survive) and closes the output. */
TxmResult txmCloseDevice(TxmDevice* device);

/* The player plays on the device from its current position, heard after the ring's latency. A player
 * is on at most one device: attaching it to a second is TxmErrorState. */
TxmResult txmAttachPlayer(TxmDevice* device, TxmPlayer* player);
/* The player leaves the device (its position then is that of the last block rendered) and may be
 * pulled again. */
TxmResult txmDetachPlayer(TxmDevice* device, TxmPlayer* player);

/* 1 pauses what is heard at once, 0 resumes with exactly the next samples (none lost, none repeated).
 * While paused the attached players' positions stand still. */
TxmResult txmSetDevicePaused(TxmDevice* device, int32_t paused);

/* TxmErrorDevice once the audio device went away (unplugged, or its server ended): the device then
 * plays on silently until closed. TxmOk otherwise. */
TxmResult txmGetDeviceStatus(TxmDevice* device);

#ifdef __cplusplus
}
#endif

#endif
