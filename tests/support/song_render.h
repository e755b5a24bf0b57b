// Offline song rendering for tests, tools and benchmarks: play a module on the offline wave-out
// device block by block and hand back the 16-bit stereo PCM it plays.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

struct PlayState;

struct RenderOptions {
    std::int32_t rate = 32000; // output frames per second, lowestOutputRate to highestOutputRate
    double seconds = 60.0;     // length of the render, at most an hour
    // Asked after every block with the song's play and the frames rendered so far; true ends
    // the render there.
    std::function<bool(const PlayState& play, std::int64_t frames)> stop;
};

// Loads the XM file at `path`, plays it from its start on the offline device and appends the
// frames the device plays (interleaved left, right; the first ring length is the device's
// latency and silent) to `pcm`. Installs the file stream callbacks and leaves the audio output
// closed. False with the reason in `error`.
bool renderSongFile(const char* path, const RenderOptions& options, std::vector<std::int16_t>& pcm,
                    std::string& error);

// The same for module bytes in memory, through the memory stream callbacks.
bool renderSongBytes(std::span<const std::uint8_t> bytes, const RenderOptions& options,
                     std::vector<std::int16_t>& pcm, std::string& error);
