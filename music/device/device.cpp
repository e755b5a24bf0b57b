// The device: opens the wave-out, runs the audio thread that refills the ring block by block just
// behind the play position with the attached players' frames, and closes it all down again.
#include "music/device/device.h"

#include <algorithm>
#include <new>

#include "music/player/pcm.h"

namespace {

// Handed to each attached player through setPlayerDevice: the device's heard-frame and detach
// functions.
const DeviceHooks hooks{deviceHeardFrame, detachPlayer};

} // namespace

std::int32_t ringFramesFor(std::int32_t rate, std::int32_t blocks) {
    // At 44100 Hz, blockFramesFor gives 884 frames (882 rounded up to a multiple of 4), so 20
    // blocks make 17680 frames.
    return blocks * blockFramesFor(rate);
}

bool blockMayBeFilled(std::int32_t writeBlock, std::int32_t playBlock) {
    // The block being played is never written. While play is in block 0 or 1, any other block may
    // be filled; otherwise only blocks before the play block. With 20 blocks and play at 5, block
    // 3 may be filled but block 7 must wait until play wraps round.
    return writeBlock != playBlock && (playBlock <= 1 || writeBlock < playBlock);
}

bool openDevice(Device& device, std::int32_t rate, platform::WaveOutBackend backend,
                std::int32_t ringBlocks) {
    // Closing first lets a device be reopened with another rate or ring without keeping the old
    // thread or buffers.
    closeDevice(device);
    if (rate < lowestOutputRate || rate > highestOutputRate || ringBlocks < lowestRingBlocks ||
        ringBlocks > highestRingBlocks) {
        return false;
    }
    {
        // The fields are set under the lock. The thread starts only after the lock is released,
        // because its fills take the same lock.
        std::lock_guard lock(device.blockMutex);
        device.outputRate = rate;
        if (!platform::waveOutOpen(device.waveOut, backend, rate)) {
            return false;
        }
        device.blockFrames = blockFramesFor(rate);
        device.ringFrames = ringFramesFor(rate, ringBlocks);
        device.blockCount = ringBlocks;
        try {
            // Holds one block only and is reused by every fillBlock.
            device.mix.assign(static_cast<std::size_t>(device.blockFrames) * outputChannels, 0.0f);
            device.ringBuffer = std::make_unique<std::int16_t[]>(static_cast<std::size_t>(device.ringFrames) *
                                                                 outputChannels);
        } catch (const std::bad_alloc&) {
            // Closes the wave-out opened above, so a failed allocation leaves nothing playing.
            platform::waveOutClose(device.waveOut);
            return false;
        }
        platform::waveOutPlay(device.waveOut, reinterpret_cast<const std::uint8_t*>(device.ringBuffer.get()),
                              static_cast<std::uint32_t>(device.ringFrames) * bytesPerFrame);
        // The ring starts silent at block 0, so filling starts there too.
        device.writeBlock = 0;
        // The frame count players attach and detach at; it starts again at 0 with each open.
        device.writtenFrames = 0;
        device.stopRequested = 0;
    }
    if (backend != platform::WaveOutBackend::Offline) {
        device.threadFinished = 0;
        // The thread keeps a pointer to device, which closeDevice stops using by joining the
        // thread.
        if (!platform::startThread(device.thread, deviceThread, &device)) {
            device.threadFinished = 1;
            closeDevice(device);
            return false;
        }
    }
    return true;
}

bool deviceOpen(const Device& device) {
    return device.ringBuffer != nullptr;
}

bool deviceLost(const Device& device) {
    return platform::waveOutLost(device.waveOut);
}

void closeDevice(Device& device) {
    device.stopRequested = 1;
    // The thread leaves its loop after the pass it is in; a block in progress is finished first.
    platform::joinThread(device.thread);
    std::lock_guard lock(device.blockMutex);
    for (Player* player : device.players) {
        // Each player is told it left at writtenFrames, the first frame not yet filled.
        setPlayerDevice(*player, nullptr, nullptr, device.writtenFrames);
    }
    device.players.clear();
    // The wave-out closes before the ring is freed, so it stops reading the ring first.
    platform::waveOutClose(device.waveOut);
    device.mix.clear();
    device.ringBuffer.reset();
}

bool attachPlayer(Device& device, Player& player) {
    std::lock_guard lock(device.blockMutex);
    // Checked under blockMutex, so the device cannot be closed between this check and the
    // push_back.
    if (!deviceOpen(device) || player.rate != device.outputRate) return false;
    {
        std::lock_guard playerLock(player.mutex);
        // A player already on any device, this one included, is refused.
        if (player.device) return false;
    }
    device.players.push_back(&player);
    // The player's frames start at writtenFrames, which the next filled block begins with.
    setPlayerDevice(player, &device, &hooks, device.writtenFrames);
    return true;
}

bool detachPlayer(Device& device, Player& player) {
    std::lock_guard lock(device.blockMutex);
    const auto found = std::find(device.players.begin(), device.players.end(), &player);
    if (found == device.players.end()) return false;
    device.players.erase(found);
    setPlayerDevice(player, nullptr, nullptr, device.writtenFrames);
    return true;
}

std::int64_t deviceHeardFrame(const Device& device) {
    const auto played = static_cast<std::int64_t>(platform::waveOutPosition(device.waveOut) / bytesPerFrame);
    // What is filled runs about a ring ahead of what is heard. With a 17680-frame ring and 20000
    // frames played, this gives 2320; until a whole ring has played, it gives 0.
    return std::max<std::int64_t>(0, played - device.ringFrames);
}

void fillBlock(Device& device, std::int32_t block) {
    std::lock_guard lock(device.blockMutex);
    if (!device.ringBuffer || block < 0 || block >= device.blockCount) {
        return;
    }
    device.mixerBusy = 1;
    const std::int32_t frames = device.blockFrames;
    float* mix = device.mix.data();
    // Cleared for each block because every player adds into it.
    std::fill_n(mix, frames * 2, 0.0f);
    for (Player* player : device.players) {
        // Each player gets the same writtenFrames, the frame its attach and detach are counted
        // against.
        renderPlayerInto(*player, mix, frames, device.writtenFrames);
    }
    convertBlock(device.ringBuffer.get() + static_cast<std::ptrdiff_t>(block) * frames * 2, mix, frames);
    // Advanced only after the block is converted, so attach and detach under the lock see a whole
    // number of blocks.
    device.writtenFrames += frames;
    device.mixerBusy = 0;
}

bool devicePass(Device& device) {
    if (!device.ringBuffer || device.blockFrames <= 0) {
        return false;
    }
    const std::uint64_t frames = platform::waveOutPosition(device.waveOut) / bytesPerFrame;
    // With a 17680-frame ring, 884-frame blocks and 20000 frames played: 20000 % 17680 is 2320,
    // and 2320 / 884 is block 2.
    const auto playBlock = static_cast<std::int32_t>(frames % static_cast<std::uint64_t>(device.ringFrames) /
                                                     static_cast<std::uint64_t>(device.blockFrames));
    const std::int32_t writeBlock = device.writeBlock;
    if (!blockMayBeFilled(writeBlock, playBlock)) {
        return false;
    }
    fillBlock(device, writeBlock);
    // Wraps from the last block back to 0.
    device.writeBlock = writeBlock + 1 == device.blockCount ? 0 : writeBlock + 1;
    return true;
}

int deviceThread(void* context) {
    Device& device = *static_cast<Device*>(context);
    while (!device.stopRequested) {
        devicePass(device);
        platform::sleepMilliseconds(audioThreadSleepMilliseconds);
    }
    device.threadFinished = 1;
    return 0;
}

void renderOfflineFrames(Device& device, std::int16_t* played, std::int32_t frames) {
    if (device.waveOut.backend != platform::WaveOutBackend::Offline || !device.ringBuffer) {
        return;
    }
    while (frames > 0) {
        const std::uint64_t position = platform::waveOutPosition(device.waveOut) / bytesPerFrame;
        const auto toBlockEnd =
            static_cast<std::int32_t>(static_cast<std::uint64_t>(device.blockFrames) -
                                      position % static_cast<std::uint64_t>(device.blockFrames));
        // Each advance stops at the next block boundary, so the pass below fills each block as it
        // falls due. With 884-frame blocks at position 1000, the first step is 884 - 116 = 768
        // frames.
        const std::int32_t n = std::min(frames, toBlockEnd);
        platform::waveOutAdvance(device.waveOut, static_cast<std::uint32_t>(n) * bytesPerFrame,
                                 reinterpret_cast<std::uint8_t*>(played));
        if (played) {
            played += static_cast<std::ptrdiff_t>(n) * 2;
        }
        frames -= n;
        devicePass(device);
    }
}
