// The audio output: opens the device, runs the audio thread that refills the ring block by
// block just behind the play position, and closes it all down again.
#include "music/audio_output.h"

#include <algorithm>
#include <cmath>
#include <new>

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "music/mixer.h"
#include "music/player.h"
#include "music/song.h"
#include "music/stream.h"
#include "platform/process_end.h"

namespace {

constexpr std::size_t mixAlignment = 16;
// Bytes allocated beyond the mix buffer's float pairs: room to align it, and more to spare.
constexpr std::size_t mixBufferSlack = 256;

float* alignedMixBuffer(std::uint8_t* storage) {
    const auto address = reinterpret_cast<std::uintptr_t>(storage);
    const std::uintptr_t aligned = (address + mixAlignment - 1) & ~std::uintptr_t{mixAlignment - 1};
    return reinterpret_cast<float*>(storage + (aligned - address));
}

} // namespace

std::int32_t blockFramesFor(std::int32_t rate) {
    return (rate * blockMilliseconds / 1000 + 3) & ~3;
}

std::int32_t ringFramesFor(std::int32_t rate) {
    return bufferMilliseconds / blockMilliseconds * blockFramesFor(rate) * 2;
}

std::int32_t rampFramesFor(std::int32_t rate) {
    return rate * 128 / 44100;
}

bool blockMayBeFilled(std::int32_t writeBlock, std::int32_t playBlock) {
    return writeBlock != playBlock && (playBlock <= 1 || writeBlock < playBlock);
}

void resetVoices() {
    AudioOutput& out = audioOutput;
    if (!out.voices) {
        return;
    }
    listInit(out.voiceList);
    out.voicePool.fill(Voice{});
    out.soundingVoices.fill(0);
    for (std::int32_t i = 0; i < voiceCount; ++i) {
        listAppend(out.voices[i], out.voiceList);
        out.voices[i].index = i;
    }
}

bool openAudioOutput(std::int32_t rate, platform::WaveOutBackend backend) {
    if (!streamCallbacksInstalled()) {
        return false;
    }
    closeAudioOutput();
    if (rate < lowestOutputRate || rate > highestOutputRate) {
        return false;
    }
    // A process ending while the output is open (exit, or quick_exit when the display is lost) stops the
    // thread and closes the device first: neither may outlive the buffers they use.
    static const bool closedAtExit = platform::callAtProcessEnd(closeAudioOutput);
    (void)closedAtExit;
    AudioOutput& out = audioOutput;
    std::lock_guard lock(out.blockMutex);
    out.outputRate = rate;
    if (!platform::waveOutOpen(out.device, backend, rate)) {
        return false;
    }
    out.mixRoutine = mixVoices;
    out.convertRoutine = convertBlock;
    out.blockFrames = blockFramesFor(rate);
    out.rampFrames = rampFramesFor(rate);
    out.ringFrames = ringFramesFor(rate);
    out.blockCount = out.ringFrames / out.blockFrames;
    out.rampReciprocal = 1.0f / static_cast<float>(out.rampFrames);
    try {
        out.mixStorage = std::make_unique<std::uint8_t[]>(
            static_cast<std::size_t>(out.ringFrames) * outputChannels * sizeof(float) + mixBufferSlack);
        out.ringBuffer =
            std::make_unique<std::int16_t[]>(static_cast<std::size_t>(out.ringFrames) * outputChannels);
    } catch (const std::bad_alloc&) {
        // The device stays open until closeAudioOutput.
        return false;
    }
    out.mixBuffer = alignedMixBuffer(out.mixStorage.get());
    out.voices = out.voicePool.data();
    resetVoices();
    platform::waveOutPlay(out.device, reinterpret_cast<const std::uint8_t*>(out.ringBuffer.get()),
                          static_cast<std::uint32_t>(out.ringFrames) * bytesPerFrame);
    for (ListNode* node = playingSongs.next; node != &playingSongs; node = node->next) {
        Song& song = static_cast<Song&>(*node);
        setTempo(song, song.bpm);
    }
    // The ring starts silent at block 0, so filling starts there too.
    out.writeBlock = 0;
    out.stopRequested = 0;
    if (backend != platform::WaveOutBackend::Offline) {
        out.threadFinished = 0;
        if (!platform::startThread(out.thread, audioThread, nullptr)) {
            out.threadFinished = 1;
            return false;
        }
    }
    return true;
}

bool audioOutputLost() {
    return platform::waveOutLost(audioOutput.device);
}

void closeAudioOutput() {
    AudioOutput& out = audioOutput;
    out.stopRequested = 1;
    // The thread leaves its loop after the pass it is in; a block in progress is finished first.
    platform::joinThread(out.thread);
    std::lock_guard lock(out.blockMutex);
    out.mixRoutine = nullptr;
    out.convertRoutine = nullptr;
    out.blockSource = nullptr;
    listInit(out.voiceList);
    out.voices = nullptr;
    out.mixBuffer = nullptr;
    out.mixStorage.reset();
    platform::waveOutClose(out.device);
    out.ringBuffer.reset();
}

namespace {

// One value: nearest integer with halves to even (the default rounding mode), clipped to 16 bits.
std::int16_t pcmValue(float value) {
    return static_cast<std::int16_t>(std::lrint(std::clamp(value, -32768.0f, 32767.0f)));
}

#if defined(__wasm_simd128__)
// Eight values (four frames) at a time in WebAssembly, as the SSE2 path below does them: clipped first with
// its minimum and maximum (pmin and pmax pick as they do), rounded to the nearest with ties to even, then
// made whole exactly. The SSE2 names over WebAssembly round through lrint one value at a time, which is slow.
void convertGroupsOfEight(std::int16_t* destination, const float* source, std::int32_t groups) {
    const v128_t lowest = wasm_f32x4_splat(-32768.0f);
    const v128_t highest = wasm_f32x4_splat(32767.0f);
    const auto rounded = [&](const float* values) {
        const v128_t clipped = wasm_f32x4_pmax(lowest, wasm_f32x4_pmin(highest, wasm_v128_load(values)));
        return wasm_i32x4_trunc_sat_f32x4(wasm_f32x4_nearest(clipped));
    };
    for (std::int32_t g = 0; g < groups; ++g) {
        wasm_v128_store(destination, wasm_i16x8_narrow_i32x4(rounded(source), rounded(source + 4)));
        source += 8;
        destination += 8;
    }
}
#elif defined(__SSE2__)
// Eight values (four frames) at a time, rounded and clipped as pcmValue does: the conversion
// rounds by the same default mode, and the clip comes first so no value is out of range.
void convertGroupsOfEight(std::int16_t* destination, const float* source, std::int32_t groups) {
    const __m128 lowest = _mm_set1_ps(-32768.0f);
    const __m128 highest = _mm_set1_ps(32767.0f);
    const auto rounded = [&](const float* values) {
        return _mm_cvtps_epi32(_mm_max_ps(_mm_min_ps(_mm_loadu_ps(values), highest), lowest));
    };
    for (std::int32_t g = 0; g < groups; ++g) {
        const __m128i pcm = _mm_packs_epi32(rounded(source), rounded(source + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), pcm);
        source += 8;
        destination += 8;
    }
}
#endif

} // namespace

void convertBlock(std::int16_t* destination, const float* source, std::int32_t frameCount) {
    if (frameCount <= 0 || !destination || !source) {
        return;
    }
    const std::int32_t values = frameCount * 2;
    std::int32_t k = 0;
#if defined(__SSE2__) || defined(__wasm_simd128__)
    const std::int32_t groups = values / 8;
    convertGroupsOfEight(destination, source, groups);
    k = 8 * groups;
#endif
    for (; k < values; ++k) {
        destination[k] = pcmValue(source[k]);
    }
}

void mixSongs(float* mix, std::int32_t frameCount) {
    AudioOutput& out = audioOutput;
    if (!out.mixRoutine) {
        return;
    }
    for (ListNode* node = playingSongs.next; node != &playingSongs; node = node->next) {
        Song& song = static_cast<Song&>(*node);
        if (!song.active) {
            continue;
        }
        std::int32_t left = song.samplesLeft;
        std::int32_t done = 0;
        while (done < frameCount) {
            if (left <= 0) {
                if (song.tickHandler) {
                    song.tickHandler(song);
                }
                // A tick lasts at least one frame, whatever the tempo says.
                left = std::max(song.samplesPerTick, 1);
            }
            const std::int32_t n = std::min(left, frameCount - done);
            out.mixRoutine(mix + static_cast<std::ptrdiff_t>(done) * 2, out.voiceList, n);
            done += n;
            left -= n;
        }
        song.samplesLeft = left;
    }
}

void fillBlock(std::int32_t block) {
    AudioOutput& out = audioOutput;
    std::lock_guard lock(out.blockMutex);
    if (!out.mixRoutine || !out.convertRoutine || block < 0 || block >= out.blockCount) {
        return;
    }
    out.mixerBusy = 1;
    const std::int32_t frames = out.blockFrames;
    std::int16_t* destination = out.ringBuffer.get() + static_cast<std::ptrdiff_t>(block) * frames * 2;
    if (out.blockSource) {
        out.blockSource(destination, frames);
    } else {
        float* mix = out.mixBuffer + static_cast<std::ptrdiff_t>(block) * frames * 2;
        std::fill_n(mix, frames * 2, 0.0f);
        mixSongs(mix, frames);
        out.convertRoutine(destination, mix, frames);
    }
    out.mixerBusy = 0;
}

bool audioThreadPass() {
    AudioOutput& out = audioOutput;
    if (!out.ringBuffer || out.blockFrames <= 0) {
        return false;
    }
    const std::uint64_t frames = platform::waveOutPosition(out.device) / bytesPerFrame;
    const auto playBlock = static_cast<std::int32_t>(frames % static_cast<std::uint64_t>(out.ringFrames) /
                                                     static_cast<std::uint64_t>(out.blockFrames));
    const std::int32_t writeBlock = out.writeBlock;
    if (!blockMayBeFilled(writeBlock, playBlock)) {
        return false;
    }
    fillBlock(writeBlock);
    out.writeBlock = writeBlock + 1 == out.blockCount ? 0 : writeBlock + 1;
    return true;
}

int audioThread(void*) {
    while (!audioOutput.stopRequested) {
        audioThreadPass();
        platform::sleepMilliseconds(audioThreadSleepMilliseconds);
    }
    audioOutput.threadFinished = 1;
    return 0;
}

void renderOfflineFrames(std::int16_t* played, std::int32_t frames) {
    AudioOutput& out = audioOutput;
    if (out.device.backend != platform::WaveOutBackend::Offline || !out.ringBuffer) {
        return;
    }
    while (frames > 0) {
        const std::uint64_t position = platform::waveOutPosition(out.device) / bytesPerFrame;
        const auto toBlockEnd =
            static_cast<std::int32_t>(static_cast<std::uint64_t>(out.blockFrames) -
                                      position % static_cast<std::uint64_t>(out.blockFrames));
        const std::int32_t n = std::min(frames, toBlockEnd);
        platform::waveOutAdvance(out.device, static_cast<std::uint32_t>(n) * bytesPerFrame,
                                 reinterpret_cast<std::uint8_t*>(played));
        if (played) {
            played += static_cast<std::ptrdiff_t>(n) * 2;
        }
        frames -= n;
        audioThreadPass();
    }
}
