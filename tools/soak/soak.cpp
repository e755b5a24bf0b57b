// Soak run: the recorder's headless loop with nothing written, for minutes of simulated time, checking that
// memory stays flat, that composing a frame never allocates and that the audio pass keeps ahead of the
// device.
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>

#include "app/content.h"
#include "app/intro_shell.h"
#include "app/recorder.h"
#include "app/startup_failure.h"
#include "music/parts/audio_output.h"
#include "music/parts/song.h"
#include "platform/wave_out.h"

namespace {

// Every operator new of the process is counted, with the bytes it holds until its delete.
std::atomic<std::uint64_t> allocationCount{0};
std::atomic<std::int64_t> liveHeapBytes{0};

void* allocate(std::size_t size, std::size_t alignment) {
    const std::size_t bytes = size == 0 ? 1 : size;
    void* block = alignment <= alignof(std::max_align_t)
                      ? std::malloc(bytes)
                      : std::aligned_alloc(alignment, (bytes + alignment - 1) / alignment * alignment);
    if (block == nullptr) throw std::bad_alloc();
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    liveHeapBytes.fetch_add(static_cast<std::int64_t>(malloc_usable_size(block)), std::memory_order_relaxed);
    return block;
}

void release(void* block) {
    if (block == nullptr) return;
    liveHeapBytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(block)), std::memory_order_relaxed);
    std::free(block);
}

std::uint64_t allocationsSoFar() {
    return allocationCount.load(std::memory_order_relaxed);
}

constexpr std::int32_t defaultSeconds = 600;
// Memory is measured against the end of the first minute, or of the first fifth of a shorter run.
constexpr std::uint32_t baselineMs = 60000;
// Anonymous resident memory may move by a few pages of allocator bookkeeping without being growth.
constexpr long rssToleranceBytes = 256 << 10;
constexpr std::uint64_t bytesPerSoundFrame = 4;

// A field of /proc/self/status given in kB, in bytes; 0 when it is missing.
long statusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, field.size() + 1, field + ":") == 0)
            return std::atol(line.c_str() + field.size() + 1) * 1024;
    }
    return 0;
}

// All resident pages, and the anonymous ones: code and embedded data paged in late count only in the first.
struct MemorySnapshot {
    std::uint32_t atMs = 0;
    long rss = 0;
    long anonymousRss = 0;
    std::int64_t heapBytes = 0;
};

MemorySnapshot snapshot(std::uint32_t atMs) {
    return {atMs, statusBytes("VmRSS"), statusBytes("RssAnon"),
            liveHeapBytes.load(std::memory_order_relaxed)};
}

struct Soak {
    std::uint32_t endMs = 0;
    std::uint32_t baselineMs = 0;
    std::uint32_t elapsedMs = 0;
    std::uint64_t allocationMark = 0;
    std::uint64_t frames = 0;
    std::uint64_t frameAllocations = 0;
    std::uint64_t framesThatAllocated = 0;
    std::uint64_t loopAllocations = 0; // messages, clock, device and audio pass: everything but frames
    std::int32_t lastWriteBlock = 0;
    std::uint64_t blocksFilled = 0;
    std::uint64_t lateBlocks = 0; // passes in which the device played a block whose sound was not written
    bool songPlayed = true;
    MemorySnapshot baseline;
    MemorySnapshot last;
};

// The device plays ring block g % blockCount while in block g since it started, and what it plays there
// was written by fill number g - blockCount: that fill must have happened.
void checkDeviceAhead(Soak& soak) {
    const Device& out = audioOutput;
    if (out.writeBlock != soak.lastWriteBlock) {
        ++soak.blocksFilled;
        soak.lastWriteBlock = out.writeBlock;
    }
    const std::uint64_t enteredBlock = platform::waveOutPosition(out.waveOut) / bytesPerSoundFrame /
                                       static_cast<std::uint64_t>(out.blockFrames);
    const auto blockCount = static_cast<std::uint64_t>(out.blockCount);
    if (enteredBlock >= blockCount && soak.blocksFilled < enteredBlock - blockCount + 1) ++soak.lateBlocks;
}

// Runs at the end of each pass, once the recorder has moved the clock and the device by a millisecond and
// run the audio pass when due.
void afterPass(void* context) {
    Soak& soak = *static_cast<Soak*>(context);
    // Before the first pass everything is start-up, which may allocate.
    if (soak.elapsedMs != 0) soak.loopAllocations += allocationsSoFar() - soak.allocationMark;
    ++soak.elapsedMs;
    checkDeviceAhead(soak);
    if (currentSong == nullptr || !currentSong->active) soak.songPlayed = false;
    if (soak.elapsedMs == soak.baselineMs) soak.baseline = snapshot(soak.elapsedMs);
    if (soak.elapsedMs == soak.endMs) soak.last = snapshot(soak.elapsedMs);
    soak.allocationMark = allocationsSoFar();
}

// Runs right after each composed frame: what was allocated since the pass began is the frame's (and the
// message the pass handled, if any).
void afterFrame(void* context) {
    Soak& soak = *static_cast<Soak*>(context);
    const std::uint64_t made = allocationsSoFar() - soak.allocationMark;
    ++soak.frames;
    soak.frameAllocations += made;
    if (made != 0) ++soak.framesThatAllocated;
    soak.allocationMark = allocationsSoFar();
}

double mebibytes(long bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

void printMemory(const MemorySnapshot& memory) {
    std::printf("memory at %u s: RSS %.2f MiB (anonymous %.2f MiB), operator-new heap %lld bytes\n",
                memory.atMs / 1000, mebibytes(memory.rss), mebibytes(memory.anonymousRss),
                static_cast<long long>(memory.heapBytes));
}

unsigned long long wide(std::uint64_t value) {
    return value;
}

void printUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: soak [--seconds N]\n"
                 "Runs the intro's recorder loop headless, writing nothing, for N seconds of intro time\n"
                 "(default %d, %d to %d) and checks that memory stays flat after the first minute,\n"
                 "that composing a frame never allocates and that the audio pass never falls behind\n"
                 "the device. Exits 0 when every check holds.\n",
                 static_cast<int>(defaultSeconds), static_cast<int>(minRecordSeconds),
                 static_cast<int>(maxRecordSeconds));
}

} // namespace

void* operator new(std::size_t size) {
    return allocate(size, alignof(std::max_align_t));
}
void* operator new[](std::size_t size) {
    return allocate(size, alignof(std::max_align_t));
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocate(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* block) noexcept {
    release(block);
}
void operator delete[](void* block) noexcept {
    release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    release(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    release(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    release(block);
}

int main(int argc, char** argv) {
    std::int32_t seconds = defaultSeconds;
    // Options come as --help, or pairs of --seconds and a number.
    for (int i = 1; i < argc; i += 2) {
        if (std::strcmp(argv[i], "--help") == 0) {
            printUsage(stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--seconds") != 0 || i + 1 == argc || !parseSeconds(argv[i + 1], seconds)) {
            std::fprintf(stderr, "soak: --seconds takes %d to %d\n", static_cast<int>(minRecordSeconds),
                         static_cast<int>(maxRecordSeconds));
            printUsage(stderr);
            return 2;
        }
    }
    Soak soak;
    soak.endMs = static_cast<std::uint32_t>(seconds) * 1000u;
    soak.baselineMs = std::min(baselineMs, soak.endMs / 5);
    RecordOptions options;
    options.seconds = seconds;
    options.writeFiles = false;
    options.observer = {afterPass, afterFrame, &soak};
    RecordResult result;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    const int exitCode = recordIntro(options, result, error);
    const double wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (exitCode != 0) {
        std::fprintf(stderr, "soak: %s\n",
                     !startupFailure().empty() ? startupFailure().c_str() : error.c_str());
        return 1;
    }

    std::printf("soak: %d s of intro time in %.1f s, %llu frames, %llu audio blocks\n", seconds, wallSeconds,
                wide(soak.frames), wide(soak.blocksFilled));
    printMemory(soak.baseline);
    printMemory(soak.last);
    std::printf("frame composition: %llu allocations, in %llu of %llu frames\n", wide(soak.frameAllocations),
                wide(soak.framesThatAllocated), wide(soak.frames));
    std::printf("audio pass: %llu passes behind the device\n", wide(soak.lateBlocks));
    std::printf("rest of the loop (messages, clock, audio pass): %llu allocations\n",
                wide(soak.loopAllocations));

    bool passed = true;
    auto check = [&passed](bool holds, const char* failure) {
        if (!holds) std::printf("FAIL: %s\n", failure);
        passed = passed && holds;
    };
    check(soak.songPlayed, "the song was not playing throughout");
    check(soak.blocksFilled > 0, "no audio block was filled");
    check(soak.lateBlocks == 0, "the device reached blocks the audio pass had not written");
    check(soak.frameAllocations == 0, "frame composition allocated");
    check(soak.loopAllocations == 0, "the loop allocated outside frames");
    check(soak.last.heapBytes <= soak.baseline.heapBytes, "the heap grew after the baseline");
    check(soak.last.anonymousRss - soak.baseline.anonymousRss <= rssToleranceBytes,
          "anonymous resident memory grew after the baseline");
    if (passed) std::printf("PASS\n");
    return passed ? 0 : 1;
}
