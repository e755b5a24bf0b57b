// The MOD file builder for tests: header, signature, patterns and sample data in the file's order.
#include "tests/support/mod_builder.h"

#include <algorithm>

#include "music/module/mod_format.h"

namespace mod {

namespace {

// MOD stores 16-bit fields big-endian, high byte first.
void put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(value);
}

// Copies at most length characters with no terminator; the rest of the field keeps the zeros the
// buffer was made with.
void putText(std::vector<std::uint8_t>& bytes, std::size_t at, const std::string& text, std::size_t length) {
    std::copy_n(text.begin(), std::min(text.size(), length), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// Packs a cell into 4 bytes: the sample's high nibble with the top 4 period bits, the period's low
// byte, the sample's low nibble with the effect, then the parameter. For example, sample 0x12,
// period 0x1AC, effect 0xC and parameter 0x40 give 0x11, 0xAC, 0x2C, 0x40.
std::vector<std::uint8_t> cellBytes(const Cell& cell) {
    return {static_cast<std::uint8_t>((cell.sample & 0xF0) | (cell.period >> 8 & 0x0F)),
            static_cast<std::uint8_t>(cell.period),
            static_cast<std::uint8_t>((cell.sample & 0x0F) << 4 | (cell.effect & 0x0F)), cell.parameter};
}

} // namespace

std::vector<std::uint8_t> build(const Module& module) {
    // An empty signature selects the 15-sample layout and writes no signature bytes.
    const bool signed31 = !module.signature.empty();
    const int sampleSlots = signed31 ? modfile::samplesWithSignature : modfile::soundtrackerSamples;
    const std::size_t songAt = modfile::titleLength + sampleSlots * sizeof(modfile::SampleHeader);
    // The header is zero-filled, so unused sample slots and the rest of the order table stay 0.
    std::vector<std::uint8_t> bytes(songAt + sizeof(modfile::SongHeader), 0);
    putText(bytes, 0, module.title, modfile::titleLength);
    for (std::size_t s = 0; s < module.samples.size() && s < static_cast<std::size_t>(sampleSlots); ++s) {
        const Sample& sample = module.samples[s];
        const std::size_t at = modfile::titleLength + s * sizeof(modfile::SampleHeader);
        putText(bytes, at, sample.name, modfile::sampleNameLength);
        // Within a sample header, the length sits at offset 22, finetune at 24, volume at 25, loop
        // start at 26 and loop length at 28. The default length rounds up, so 5 data bytes give 3
        // words.
        put16(bytes, at + 22,
              sample.lengthWords.value_or(static_cast<std::uint16_t>((sample.data.size() + 1) / 2)));
        bytes[at + 24] = sample.finetune;
        bytes[at + 25] = sample.volume;
        put16(bytes, at + 26, sample.loopStartWords);
        put16(bytes, at + 28, sample.loopLengthWords);
    }
    // Orders follow the song-length and restart bytes.
    bytes[songAt] = module.songLength.value_or(static_cast<std::uint8_t>(module.orders.size()));
    bytes[songAt + 1] = module.restart;
    std::copy(module.orders.begin(), module.orders.end(),
              bytes.begin() + static_cast<std::ptrdiff_t>(songAt + 2));
    if (signed31) bytes.insert(bytes.end(), module.signature.begin(), module.signature.end());

    const bool flt8 = module.signature == "FLT8";
    // FLT8 orders count 4-channel halves: pattern n is halves 2n and 2n + 1.
    int patternCount = 0;
    // Patterns are written up to the highest order entry. For FLT8, orders {0, 1, 5} give 5 / 2 +
    // 1 = 3 patterns.
    for (const std::uint8_t order : module.orders)
        patternCount = std::max(patternCount, (flt8 ? order / 2 : order) + 1);
    const int blockChannels = flt8 ? modfile::flt8HalfChannels : module.channels;
    for (int p = 0; p < patternCount; ++p) {
        const std::vector<Cell> none;
        const std::vector<Cell>& cells =
            static_cast<std::size_t>(p) < module.patterns.size() ? module.patterns[p] : none;
        // FLT8 writes each pattern as two blocks: channels 0 to 3 of every row, then channels 4 to
        // 7. In both cases module.channels is the row stride into the cell list.
        for (int half = 0; half < (flt8 ? 2 : 1); ++half) {
            for (int row = 0; row < modfile::patternRows; ++row) {
                for (int c = 0; c < blockChannels; ++c) {
                    const std::size_t index =
                        static_cast<std::size_t>(row * module.channels + half * blockChannels + c);
                    const std::vector<std::uint8_t> cell =
                        cellBytes(index < cells.size() ? cells[index] : Cell{});
                    bytes.insert(bytes.end(), cell.begin(), cell.end());
                }
            }
        }
    }
    for (const Sample& sample : module.samples) {
        for (const std::int8_t value : sample.data)
            bytes.push_back(static_cast<std::uint8_t>(value));
        // Odd-sized data gets a zero pad byte, so the bytes on file match the word-rounded length.
        if (sample.data.size() % 2) bytes.push_back(0);
    }
    return bytes;
}

Sample squareSample(std::size_t bytes, std::uint16_t loopStartWords, std::uint16_t loopLengthWords) {
    Sample sample;
    sample.name = "square";
    for (std::size_t i = 0; i < bytes; ++i)
        sample.data.push_back(static_cast<std::int8_t>((i / 8) % 2 ? 100 : -100));
    sample.loopStartWords = loopStartWords;
    sample.loopLengthWords = loopLengthWords;
    return sample;
}

} // namespace mod
