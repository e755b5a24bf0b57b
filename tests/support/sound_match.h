// Live sound against offline sound: both 16-bit stereo, each with its own stretch of silence in front (the
// device's ring starts silent, a render does not), compared sample for sample after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

struct SoundMatch {
    std::size_t liveLead = 0;    // silent samples in front of the live sound
    std::size_t offlineLead = 0; // and in front of the offline sound
    std::size_t compared = 0;    // samples compared after them
    std::size_t mismatches = 0;
    std::size_t firstMismatch = 0; // index after the lead, when there is one
};

inline std::size_t silentLead(std::span<const std::int16_t> samples) {
    std::size_t lead = 0;
    while (lead < samples.size() && samples[lead] == 0)
        ++lead;
    return lead & ~std::size_t{1}; // whole frames
}

inline SoundMatch compareAfterSilence(std::span<const std::int16_t> live,
                                      std::span<const std::int16_t> offline) {
    SoundMatch match;
    match.liveLead = silentLead(live);
    match.offlineLead = silentLead(offline);
    const std::span<const std::int16_t> heard = live.subspan(match.liveLead);
    const std::span<const std::int16_t> rendered = offline.subspan(match.offlineLead);
    match.compared = std::min(heard.size(), rendered.size());
    for (std::size_t i = 0; i < match.compared; ++i) {
        if (heard[i] == rendered[i]) continue;
        if (match.mismatches++ == 0) match.firstMismatch = i;
    }
    return match;
}

// The samples of a WAV file (its 44-byte header skipped) or of a raw file; empty when it cannot be read.
inline std::vector<std::int16_t> readSoundSamples(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const std::size_t skip = bytes.size() >= 44 && std::memcmp(bytes.data(), "RIFF", 4) == 0 ? 44 : 0;
    std::vector<std::int16_t> samples((bytes.size() - skip) / 2);
    std::memcpy(samples.data(), bytes.data() + skip, samples.size() * 2);
    return samples;
}
