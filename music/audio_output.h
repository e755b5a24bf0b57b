// The audio output: the device, the ring and mix buffers, the voice pool and the audio thread.
// Thread contract: the audio thread fills blocks holding `blockMutex`; every main-thread
// operation that changes songs, channels, voices or samples takes the same mutex first.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "music/list.h"
#include "music/music_state.h"
#include "music/output_format.h"
#include "music/voice.h"
#include "platform/thread.h"
#include "platform/wave_out.h"

constexpr std::int32_t bufferMilliseconds = 200;
constexpr std::int32_t blockMilliseconds = 20;
constexpr std::uint32_t audioThreadSleepMilliseconds = 2;

using MixRoutine = void (*)(float* destination, ListNode& voiceList, std::int32_t frameCount);
using ConvertRoutine = void (*)(std::int16_t* destination, const float* source, std::int32_t frameCount);
// Fills frameCount frames of 16-bit stereo at destination in place of the playing songs' mix.
using BlockSource = void (*)(std::int16_t* destination, std::int32_t frameCount);

struct AudioOutput {
    platform::WaveOut device;
    std::int32_t outputRate = 0;
    std::int32_t blockFrames = 0; // rate x 20 / 1000, rounded up to a multiple of 4
    std::int32_t ringFrames = 0;  // 20 blocks
    std::int32_t blockCount = 0;
    std::unique_ptr<std::int16_t[]> ringBuffer; // ringFrames x 2 samples, left and right
    std::unique_ptr<std::uint8_t[]> mixStorage; // holds mixBuffer with room to align it
    float* mixBuffer = nullptr;                 // ringFrames float pairs, 16-byte aligned
    // The pool lives as long as the program, so channels bound to it never dangle across a
    // close and reopen; `voices` points at it while the output is open and is none otherwise.
    std::array<Voice, voiceCount> voicePool{};
    Voice* voices = nullptr;
    // Bit i (bit i % 64 of word i / 64) is set while voice i has a sample, so the mixer visits the
    // sounding voices without walking past the idle ones.
    std::array<std::uint64_t, voiceCount / 64> soundingVoices{};
    ListNode voiceList;          // all voices in index order
    std::int32_t rampFrames = 0; // rate x 128 / 44100
    float rampReciprocal = 0.0f;
    platform::Thread thread;
    std::atomic<std::uint8_t> stopRequested{0};
    std::atomic<std::uint8_t> mixerBusy{0};      // raised while a block is filled
    std::atomic<std::uint8_t> threadFinished{1}; // raised once the thread has left its loop
    std::int32_t writeBlock = 0;                 // next ring block to fill
    MixRoutine mixRoutine = nullptr;
    ConvertRoutine convertRoutine = nullptr;
    // When set, every ring block comes from here (called with blockMutex held, on the audio
    // thread); the library's player uses it to hand out its own blocks. Cleared on close.
    BlockSource blockSource = nullptr;
    std::mutex blockMutex; // held by the audio thread for one block and by the control operations
};

// Opens the device and starts the audio thread. With the offline backend no thread is started:
// the caller drives the output with audioThreadPass or renderOfflineFrames.
// False without installed stream callbacks or when the device cannot be opened.
bool openAudioOutput(std::int32_t rate, platform::WaveOutBackend backend = platform::WaveOutBackend::Device);

// Whether the system took the audio device away while the output was open (see waveOutLost).
bool audioOutputLost();

// Stops the thread and releases the device, buffers and voices; harmless when nothing is open.
void closeAudioOutput();

// One pass of the audio thread: reads the play position and fills at most one block.
// Returns true when it filled a block.
bool audioThreadPass();

// The thread procedure: passes with a 2 ms sleep until a stop is requested.
int audioThread(void* unused);

// Fills ring block `block`: ticks and mixes every active song, then converts to 16 bits; or
// takes it from the block source when one is set.
void fillBlock(std::int32_t block);

// Ticks and mixes every active song into frameCount zeroed float pairs at mix. Hold blockMutex.
void mixSongs(float* mix, std::int32_t frameCount);

// Puts every pool voice back as the output opened it: no sample, levels 0, no ramp, not muted.
// Hold blockMutex.
void resetVoices();

// Rounds halves to even, clips to 16 bits; frameCount stereo frames.
void convertBlock(std::int16_t* destination, const float* source, std::int32_t frameCount);

// Offline backend: plays `frames` frames, copying what was played into `played` (frames x 2
// samples) when given, and fills every block that falls due on the way.
void renderOfflineFrames(std::int16_t* played, std::int32_t frames);

// Frame figures for a rate.
std::int32_t blockFramesFor(std::int32_t rate);
std::int32_t ringFramesFor(std::int32_t rate);
std::int32_t rampFramesFor(std::int32_t rate);

// Whether block `writeBlock` may be filled while the device plays block `playBlock`.
bool blockMayBeFilled(std::int32_t writeBlock, std::int32_t playBlock);
