// Tests of the stream callbacks: the resource, memory and file streams and the Stream object.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include <unistd.h>

#include "music/module/byte_stream.h"
#include "music/module/stream.h"
#include "music/parts/audio_output.h"
#include "music/parts/embedded_stream.h"
#include "music/parts/file_stream.h"
#include "music/parts/memory_stream.h"
#include "music/parts/stream_callbacks.h"
#include "platform/resources.h"

namespace {

// Fills the bytes with 1 to 100, so each index k holds k + 1, no two positions match, and none
// equals the 0xEE fill that later tests use to spot untouched bytes.
std::array<std::uint8_t, 100> hundredBytes() {
    std::array<std::uint8_t, 100> bytes{};
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{1});
    return bytes;
}

const std::array<std::uint8_t, 100> trackBytes = hundredBytes();
const std::size_t trackSize = trackBytes.size();
// The table holds only the size's address, so trackSize must live as long as the table; it is a
// namespace-scope constant here.
const std::array<platform::EmbeddedResource, 1> trackTable{
    platform::EmbeddedResource{platform::ResourceKind::Raw, 0, "TRACK", "XM", trackBytes.data(), &trackSize}};

// SetUp installs the one-resource table before opening, and TearDown closes the handle before
// clearing the table, so later tests start from an empty table.
class ResourceStreamTest : public testing::Test {
  protected:
    void SetUp() override {
        platform::setResourceTable(trackTable);
        handle = resourceOpen("ignored.xm");
    }
    void TearDown() override {
        resourceClose(handle);
        platform::setResourceTable({});
    }
    void* handle = nullptr;
};

// Both "ignored.xm" and the empty name reach the same "TRACK" bytes: the data pointer is
// trackBytes itself, with size 100 and position 0.
TEST_F(ResourceStreamTest, OpensTheTrackResourceWhateverTheName) {
    auto& stream = *static_cast<ResourceStream*>(handle);
    EXPECT_EQ(stream.size, 100);
    EXPECT_EQ(stream.position, 0);
    void* other = resourceOpen("");
    EXPECT_EQ(static_cast<ResourceStream*>(other)->data, trackBytes.data());
    resourceClose(other);
}

// From 80, only 20 of the 30 bytes asked for remain: bytes 80 to 99 are copied, the position stops
// at 100, and elements 20 to 29 keep 0xEE.
TEST_F(ResourceStreamTest, ReadPastTheEndCopiesOnlyWhatRemains) {
    resourceSeek(handle, 80, seekFromStart);
    std::array<std::uint8_t, 30> destination;
    destination.fill(0xEE);
    resourceRead(destination.data(), 30, handle);
    EXPECT_EQ(resourceTell(handle), 100);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(destination[i], trackBytes[80 + i]) << i;
    }
    for (int i = 20; i < 30; ++i) {
        EXPECT_EQ(destination[i], 0xEE) << "byte beyond the data was touched: " << i;
    }
}

struct SeekCase {
    std::int32_t from;
    std::int32_t offset;
    std::uint8_t origin;
    std::int32_t expected;
};

// Each case first seeks to its start from the beginning, so no case depends on the one before it.
TEST_F(ResourceStreamTest, SeeksStayWithinTheResource) {
    const SeekCase cases[] = {
        {40, 10, seekFromEnd, 100},    // the end, the offset not applied
        {40, 150, seekFromStart, 100}, // beyond the end stops there
        {40, 5, 7, 40},                // unknown origin: unchanged
        {40, 25, seekFromCurrent, 65},
        {40, 80, seekFromCurrent, 100},
        {40, -10, seekFromCurrent, 30},
        {40, -50, seekFromCurrent, 0}, // before the start stops at the start
        {40, -1, seekFromStart, 0},
    };
    // Worked clamps: 40 + 80 = 120 stops at 100, and 40 - 50 = -10 stops at 0.
    for (const SeekCase& c : cases) {
        resourceSeek(handle, c.from, seekFromStart);
        resourceSeek(handle, c.offset, c.origin);
        EXPECT_EQ(resourceTell(handle), c.expected) << c.from << " " << c.offset << " " << int{c.origin};
    }
}

// A count of -5 copies nothing and leaves the position at 0.
TEST_F(ResourceStreamTest, NegativeReadCountReadsNothing) {
    std::uint8_t byte = 0xEE;
    resourceRead(&byte, -5, handle);
    EXPECT_EQ(byte, 0xEE);
    EXPECT_EQ(resourceTell(handle), 0);
}

// A table without "TRACK" still gives a handle, but reads copy nothing and tell stays 0; with no
// fixture, the test clears the table itself.
TEST(ResourceStream, MissingResourceGivesAnEmptyStream) {
    const std::array<platform::EmbeddedResource, 1> other{platform::EmbeddedResource{
        platform::ResourceKind::Raw, 0, "OTHER", "XM", trackBytes.data(), &trackSize}};
    platform::setResourceTable(other);
    void* handle = resourceOpen("x");
    ASSERT_NE(handle, nullptr);
    std::uint8_t byte = 0xEE;
    resourceRead(&byte, 1, handle);
    EXPECT_EQ(byte, 0xEE);
    EXPECT_EQ(resourceTell(handle), 0);
    resourceClose(handle);
    platform::setResourceTable({});
}

// An open routine that always fails, used to reach streamOpen's failure path.
void* refuseOpen(const char*) {
    return nullptr;
}

// Installing a set whose read routine is null clears all five routines, not just that one, so
// streamOpen gives null.
TEST(StreamCallbacks, OneMissingRoutineEmptiesAllFive) {
    useResourceStreams();
    ASSERT_TRUE(streamCallbacksInstalled());
    setStreamCallbacks(resourceOpen, resourceClose, nullptr, resourceSeek, resourceTell);
    EXPECT_FALSE(streamCallbacksInstalled());
    const StreamCallbacks& installed = streamCallbacks();
    EXPECT_EQ(installed.open, nullptr);
    EXPECT_EQ(installed.close, nullptr);
    EXPECT_EQ(installed.seek, nullptr);
    EXPECT_EQ(installed.tell, nullptr);
    EXPECT_EQ(streamOpen(streamCallbacks(), "x"), nullptr);
    // Without callbacks the audio output refuses to open.
    EXPECT_FALSE(openAudioOutput(32000, platform::WaveOutBackend::Offline));
    closeAudioOutput();
}

// When the open routine returns null, streamOpen returns null as well rather than a Stream around
// a null handle.
TEST(StreamCallbacks, StreamOpenGivesNoneWhenOpenFails) {
    setStreamCallbacks(refuseOpen, resourceClose, resourceRead, resourceSeek, resourceTell);
    EXPECT_EQ(streamOpen(streamCallbacks(), "x"), nullptr);
}

// Each Stream operation accepts null: read leaves the byte unchanged, tell gives 0, and seek and
// close return without effect.
TEST(StreamCallbacks, StreamOperationsWithoutAStreamDoNothing) {
    std::uint8_t byte = 0xEE;
    streamRead(&byte, 1, nullptr);
    streamSeek(nullptr, 5, seekFromStart);
    EXPECT_EQ(streamTell(nullptr), 0);
    streamClose(nullptr);
    EXPECT_EQ(byte, 0xEE);
}

// After useFileStreams the memory-opened Stream still seeks and reads through the memory routines:
// offset 2 of {1, 2, 3, 4} reads 3 and tell gives 3.
TEST(StreamCallbacks, StreamKeepsTheRoutinesItWasOpenedWith) {
    const std::vector<std::uint8_t> bytes{1, 2, 3, 4};
    setMemoryStreamBytes(bytes);
    useMemoryStreams();
    Stream* stream = streamOpen(streamCallbacks(), "x");
    ASSERT_NE(stream, nullptr);
    // Switching the installed set must not hand a memory handle to the file routines.
    useFileStreams();
    streamSeek(stream, 2, seekFromStart);
    std::uint8_t byte = 0;
    streamRead(&byte, 1, stream);
    EXPECT_EQ(byte, 3);
    EXPECT_EQ(streamTell(stream), 3);
    streamClose(stream);
    // Clears the memory bytes so later tests do not read these four.
    setMemoryStreamBytes({});
}

TEST(FileStream, ReadsSeeksAndTellsLikeTheResourceStream) {
    // The process id in the name keeps runs in parallel from sharing one temporary file.
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("music_file_stream_test_" + std::to_string(::getpid()) + ".bin");
    {
        // The inner scope closes the ofstream, so all 100 bytes are written before fileOpen reads
        // them.
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(trackBytes.data()),
                   static_cast<std::streamsize>(trackBytes.size()));
    }
    void* handle = fileOpen(path.string().c_str());
    ASSERT_NE(handle, nullptr);
    fileSeek(handle, 80, seekFromStart);
    std::array<std::uint8_t, 30> destination;
    destination.fill(0xEE);
    fileRead(destination.data(), 30, handle);
    EXPECT_EQ(fileTell(handle), 100);
    EXPECT_EQ(destination[0], trackBytes[80]);
    EXPECT_EQ(destination[19], trackBytes[99]);
    EXPECT_EQ(destination[20], 0xEE);
    // Past-end seeks, a seekFromEnd with offset 10, and unknown origin 7 all leave the position at
    // 100, as with the resource stream.
    fileSeek(handle, 150, seekFromStart);
    EXPECT_EQ(fileTell(handle), 100);
    fileSeek(handle, 10, seekFromEnd);
    EXPECT_EQ(fileTell(handle), 100);
    fileSeek(handle, 5, 7);
    EXPECT_EQ(fileTell(handle), 100);
    fileClose(handle);
    std::filesystem::remove(path);
}

// Both a missing path and a null name give a null handle.
TEST(FileStream, MissingFileCannotBeOpened) {
    EXPECT_EQ(fileOpen("/nonexistent/music_stream_test.xm"), nullptr);
    EXPECT_EQ(fileOpen(nullptr), nullptr);
}

} // namespace
