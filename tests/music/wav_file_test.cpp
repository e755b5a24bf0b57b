// The WAV writer: the header it states, the same file streamed or written whole, and what it refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "music/wav_file.h"

namespace {

std::vector<std::uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds an unsigned value from `size` bytes starting at `at`, low byte first: bytes 0x2C, 0x01
// give 0x012C = 300. It does no bounds check, so callers assert the file length before reading
// header fields.
std::uint32_t littleEndian(const std::vector<std::uint8_t>& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value |= std::uint32_t{bytes[at + static_cast<std::size_t>(i)]} << (8 * i);
    return value;
}

// Six samples make three stereo frames, 12 data bytes. They cover plus and minus one, values that
// need both bytes, and both int16 extremes.
const std::vector<std::int16_t> samples{1, -1, 300, -300, 32767, -32768};
// The same six samples as the file holds them, low byte first.
const std::vector<std::uint8_t> sampleBytes{1, 0, 0xFF, 0xFF, 0x2C, 0x01, 0xD4, 0xFE, 0xFF, 0x7F, 0x00, 0x80};

// At 44100 Hz, two channels of 16 bits give a block align of 2 × 2 = 4 bytes and a byte rate of
// 44100 × 4 = 176400.
TEST(WavFile, HeaderDescribes16BitStereoAtTheRate) {
    const std::string path = ::testing::TempDir() + "wav_header.wav";
    std::string error;
    ASSERT_TRUE(writeWav(path, samples, 44100, error)) << error;
    const std::vector<std::uint8_t> bytes = readFile(path);
    // The file is removed before any assertion, so a failed check does not leave it in the
    // temporary folder.
    std::remove(path.c_str());
    ASSERT_EQ(bytes.size(), wavHeaderBytes + sampleBytes.size());
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    // The RIFF size counts everything after its own 8 bytes: the 36 remaining header bytes plus
    // the 12 data bytes, 48 in all.
    EXPECT_EQ(littleEndian(bytes, 4, 4), 36u + 12u);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(littleEndian(bytes, 16, 4), 16u);
    EXPECT_EQ(littleEndian(bytes, 20, 2), 1u); // integer PCM
    EXPECT_EQ(littleEndian(bytes, 22, 2), 2u);
    EXPECT_EQ(littleEndian(bytes, 24, 4), 44100u);
    EXPECT_EQ(littleEndian(bytes, 28, 4), 44100u * 4);
    EXPECT_EQ(littleEndian(bytes, 32, 2), 4u);
    EXPECT_EQ(littleEndian(bytes, 34, 2), 16u);
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    EXPECT_EQ(littleEndian(bytes, 40, 4), 12u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + wavHeaderBytes, bytes.end()), sampleBytes);
}

// The same samples go in as pieces of 4, 0 and 2, so an empty append must add nothing. The result
// must match writeWav byte for byte.
TEST(WavFile, StreamedInBlocksIsTheSameFileAsWrittenWhole) {
    const std::string streamedPath = ::testing::TempDir() + "wav_streamed.wav";
    const std::string wholePath = ::testing::TempDir() + "wav_whole.wav";
    WavFile wav;
    std::string error;
    ASSERT_TRUE(openWav(wav, streamedPath, 8000, error)) << error;
    appendWav(wav, std::span(samples).first(4));
    appendWav(wav, {});
    appendWav(wav, std::span(samples).subspan(4));
    ASSERT_TRUE(closeWav(wav, streamedPath, error)) << error;
    ASSERT_TRUE(writeWav(wholePath, samples, 8000, error)) << error;
    const std::vector<std::uint8_t> streamed = readFile(streamedPath);
    const std::vector<std::uint8_t> whole = readFile(wholePath);
    std::remove(streamedPath.c_str());
    std::remove(wholePath.c_str());
    ASSERT_EQ(streamed.size(), wavHeaderBytes + sampleBytes.size());
    EXPECT_EQ(streamed, whole);
    // Streaming cannot know the total when it opens, so a 12 here shows that closeWav writes back
    // the size.
    EXPECT_EQ(littleEndian(streamed, 40, 4), 12u) << "the data size is filled in at the end";
}

// Every refusal must give false and an error text that holds both the expected reason and the path
// it was given.
TEST(WavFile, RefusesWhatItCannotWrite) {
    struct Case {
        const char* name;
        std::string path;
        std::int32_t rate;
        const char* reason;
    };
    const Case cases[] = {
        {"a folder that does not exist", "/nonexistent-folder/out.wav", 32000, "cannot be created"},
        {"a rate of 0", ::testing::TempDir() + "wav_rate0.wav", 0, "rate above 0"},
        {"a negative rate", ::testing::TempDir() + "wav_negative.wav", -8000, "rate above 0"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(writeWav(c.path, samples, c.rate, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(c.path), std::string::npos) << c.name << ": the path is named in " << error;
    }
}

// mostDataBytes is 4294967295 − 36 = 4294967259. Starting 8 below it, the 8 appended bytes reach
// it exactly and fit. Starting 7 below, they go one byte over, which sets overfull at the append
// and fails at closeWav.
TEST(WavFile, SoundUpToWhatTheHeaderCanStateIsTakenAndOneByteMoreIsRefusedAtTheClose) {
    // The RIFF size, data + 36, must stay within 32 bits.
    constexpr std::uint64_t mostDataBytes = 0xFFFFFFFFu - 36u;
    struct Case {
        std::uint64_t writtenBefore; // as if that much were written already
        bool fits;
    };
    for (const Case c : {Case{mostDataBytes - 8, true}, Case{mostDataBytes - 7, false}}) {
        const std::string path = ::testing::TempDir() + "wav_overfull.wav";
        WavFile wav;
        std::string error;
        ASSERT_TRUE(openWav(wav, path, 32000, error)) << error;
        // Writing the counter directly lets the test stand at the 4 GiB edge without writing
        // gigabytes to disk.
        wav.dataBytes = c.writtenBefore;
        appendWav(wav, std::span(samples).first(4)); // 8 bytes
        EXPECT_EQ(wav.overfull, !c.fits) << c.writtenBefore;
        EXPECT_EQ(closeWav(wav, path, error), c.fits) << c.writtenBefore;
        if (!c.fits) {
            EXPECT_NE(error.find("4 GiB"), std::string::npos) << error;
        }
        std::remove(path.c_str());
    }
}

} // namespace
