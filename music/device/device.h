// The device: a wave-out ring, the audio thread that refills it block by block just behind the play
// position, and the players it mixes into each block, each at its own gain.
// Thread contract: the audio thread fills a block holding `blockMutex`; attach, detach and close take
// the same mutex, so a player joins or leaves between blocks.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "music/player/output_format.h"
#include "music/player/player.h"
#include "platform/thread.h"
#include "platform/wave_out.h"

// The ring's length in blocks unless a device is given another: 400 ms.
constexpr std::int32_t defaultRingBlocks = 20;
constexpr std::int32_t lowestRingBlocks = 2;
constexpr std::int32_t highestRingBlocks = 50;
constexpr std::uint32_t audioThreadSleepMilliseconds = 2;

struct Device {
    platform::WaveOut waveOut;
    std::int32_t outputRate = 0;
    std::int32_t blockFrames = 0; // an engine block
    std::int32_t ringFrames = 0;
    std::int32_t blockCount = 0;
    std::unique_ptr<std::int16_t[]> ringBuffer; // ringFrames x 2 samples, left and right
    std::vector<float> mix;                     // one block's float pairs
    platform::Thread thread;
    std::atomic<std::uint8_t> stopRequested{0};
    std::atomic<std::uint8_t> mixerBusy{0};      // raised while a block is filled
    std::atomic<std::uint8_t> threadFinished{1}; // raised once the thread has left its loop
    std::int32_t writeBlock = 0;                 // next ring block to fill
    std::int64_t writtenFrames = 0;              // frames filled since the device opened
    std::vector<Player*> players;                // attached, mixed in this order
    std::mutex blockMutex; // held by the audio thread for one block and by attach, detach and close
};

// Opens the wave-out with a ring of `ringBlocks` blocks and starts the audio thread. With the
// offline backend no thread is started: the caller drives the device with devicePass or
// renderOfflineFrames. False when the rate is out of range or the wave-out cannot be opened (the
// reason is in platform::lastError()); the device is then closed.
bool openDevice(Device& device, std::int32_t rate, platform::WaveOutBackend backend,
                std::int32_t ringBlocks = defaultRingBlocks);

// Stops the thread, detaches every player and releases the wave-out and the ring; harmless when
// nothing is open.
void closeDevice(Device& device);

bool deviceOpen(const Device& device);

// Whether the system took the audio device away while it was open (see waveOutLost).
bool deviceLost(const Device& device);

// The player plays on the device from where it is; false when it is on a device already or its
// rate is not the device's.
bool attachPlayer(Device& device, Player& player);
// The player leaves the device; false when it is not on it.
bool detachPlayer(Device& device, Player& player);

// The frame of the device's output being heard: what is heard trails what is filled by the ring.
std::int64_t deviceHeardFrame(const Device& device);

// One pass of the audio thread: reads the play position and fills at most one block.
// Returns true when it filled a block.
bool devicePass(Device& device);

// The thread procedure: passes with a 2 ms sleep until a stop is requested.
int deviceThread(void* device);

// Fills ring block `block` with every attached player's frames at its gain, then converts to 16 bits.
void fillBlock(Device& device, std::int32_t block);

// Offline backend: plays `frames` frames, copying what was played into `played` (frames x 2
// samples) when given, and fills every block that falls due on the way.
void renderOfflineFrames(Device& device, std::int16_t* played, std::int32_t frames);

// Frames of a ring of `blocks` blocks at a rate.
std::int32_t ringFramesFor(std::int32_t rate, std::int32_t blocks = defaultRingBlocks);

// Whether block `writeBlock` may be filled while the device plays block `playBlock`.
bool blockMayBeFilled(std::int32_t writeBlock, std::int32_t playBlock);
