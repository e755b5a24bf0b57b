// Content start-up and shut-down: every surface at its size with its bitmap, the effects, objects and
// music started, which failures stop the intro and which leave it running.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <vector>

#include "app/content.h"
#include "app/frame.h"
#include "app/intro_settings.h"
#include "app/intro_shell.h"
#include "app/startup_failure.h"
#include "music/module/module.h"
#include "music/parts/audio_output.h"
#include "music/parts/song.h"
#include "platform/bitmap.h"
#include "platform/resources.h"
#include "tests/support/headless.h"

namespace {

// The embedded resources with the module swapped for other bytes (none: no module at all).
class ModuleSwapped {
  public:
    // Copies the embedded table and either leaves out the Raw entry named TRACK (no bytes) or
    // points it at this object's bytes. size is a member because the entry holds its address.
    explicit ModuleSwapped(std::vector<std::uint8_t> module) : bytes(std::move(module)), size(bytes.size()) {
        for (const platform::EmbeddedResource& entry : platform::embeddedResources()) {
            const bool isModule =
                entry.kind == platform::ResourceKind::Raw && std::strcmp(entry.name, "TRACK") == 0;
            if (!isModule) {
                table.push_back(entry);
            } else if (!bytes.empty()) {
                // The replacement entry points into this object's members, which is why copying is
                // deleted and the object must outlive the intro that reads it.
                table.push_back({entry.kind, entry.id, entry.name, entry.type, bytes.data(), &size});
            }
        }
        platform::setResourceTable(table);
    }
    // An empty table replaces the one that points into members about to be destroyed.
    ~ModuleSwapped() { platform::setResourceTable({}); }
    ModuleSwapped(const ModuleSwapped&) = delete;
    ModuleSwapped& operator=(const ModuleSwapped&) = delete;

  private:
    std::vector<std::uint8_t> bytes;
    std::size_t size;
    std::vector<platform::EmbeddedResource> table;
};

// Both the recorded size and the underlying surface's own size must match, and a missing surface
// fails.
bool sameSize(const Surface& surface, std::int32_t width, std::int32_t height) {
    return surface.surface != nullptr && surface.width == width && surface.height == height &&
           surface.surface->width() == width && surface.surface->height() == height;
}

} // namespace

TEST(Content, StartUpMakesEverySurfaceAtItsSizeAndStartsEffectsObjectsAndMusic) {
    HeadlessIntro intro;
    ASSERT_TRUE(intro.started) << startupFailure();
    EXPECT_TRUE(sameSize(objectSurface, 200, 220)) << "the full-height object surface replaces the first one";
    EXPECT_TRUE(sameSize(backgroundSurface, 640, 480));
    EXPECT_TRUE(sameSize(strip1Surface, 134, 20));
    EXPECT_TRUE(sameSize(strip2Surface, 254, 20));
    EXPECT_TRUE(sameSize(strip3Surface, 254, 20));
    EXPECT_TRUE(sameSize(strip4Surface, 314, 20));
    EXPECT_EQ(starfield.starCount, 200);
    EXPECT_TRUE(sameSize(starfield.band, 640, 90));
    EXPECT_EQ(scroller.glyphWidth, 18);
    EXPECT_EQ(scroller.glyphHeight, 18);
    // Sixteen columns by six rows of glyph positions, 96 in all.
    EXPECT_EQ(scroller.glyphX.size(), 16u * 6u);
    EXPECT_TRUE(sameSize(scroller.font, 320, 200));
    EXPECT_EQ(scroller.textLength, 43);
    EXPECT_EQ(scroller.waveFrequency, 2.0f);
    EXPECT_EQ(scroller.waveBaseline, 405);
    EXPECT_EQ(scroller.waveAmplitude, 30.0f);
    EXPECT_EQ(scroller.scrollSpeed, 3);
    EXPECT_EQ(objectSet.count, 4);
    // Index 90 holding 1 shows the table is indexed in degrees.
    EXPECT_NEAR(sinTable[90], 1.0f, 1e-6f) << "the sine tables are built";
    ASSERT_NE(currentSong, nullptr);
    EXPECT_EQ(currentSong->active, 1) << "the song is started";
    EXPECT_TRUE(audioOutput.waveOut.open);
    EXPECT_EQ(audioOutput.outputRate, 32000);
    EXPECT_EQ(introState, ScrollerPhase);
}

TEST(Content, EachStripShowsItsBitmapStretchedToTheStripWidth) {
    HeadlessIntro intro;
    ASSERT_TRUE(intro.started) << startupFailure();
    struct Case {
        OffscreenSurface* strip;
        int bitmap;
        std::int32_t ownWidth;
    };
    // Each case gives a strip, its bitmap id and the bitmap's own width. Bitmap 104 is 239 wide
    // and is stretched to the 254-wide strip.
    const Case cases[] = {{&strip1Surface, 106, 134},
                          {&strip2Surface, 103, 254},
                          {&strip3Surface, 104, 239},
                          {&strip4Surface, 105, 314}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bitmap " << c.bitmap);
        // Sizes of 0, 0 load the bitmap at its own size; the second load stretches it the way the
        // strip should show it.
        const auto own = platform::loadBitmapResource(c.bitmap, 0, 0);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->width(), c.ownWidth);
        const auto stretched = platform::loadBitmapResource(c.bitmap, c.strip->width, stripHeight);
        ASSERT_NE(stretched, nullptr);
        const Picture expected = readPicture(*stretched);
        const Picture shown = readPicture(*c.strip->surface);
        EXPECT_TRUE(shown.pixels == expected.pixels);
        // A strip that is all black would also match an all-black expected picture, so at least
        // one nonzero pixel is required.
        EXPECT_GT(
            std::count_if(shown.pixels.begin(), shown.pixels.end(), [](std::uint16_t p) { return p != 0; }),
            0);
    }
}

TEST(Content, ShutDownFreesTheSongThenClosesTheAudioOutput) {
    {
        HeadlessIntro intro;
        ASSERT_TRUE(intro.started) << startupFailure();
        ASSERT_NE(currentSong, nullptr);
    }
    EXPECT_EQ(currentSong, nullptr);
    // The playing list is circular: with no song left, its head points to itself.
    EXPECT_EQ(playingSongs.next, &playingSongs) << "no song is left playing";
    EXPECT_FALSE(audioOutput.waveOut.open);
    EXPECT_TRUE(audioOutput.players.empty());
    EXPECT_EQ(display.directDraw, nullptr);
}

TEST(Content, AMissingOrDamagedModuleLeavesTheIntroRunningSilently) {
    // The empty module removes the entry altogether; 300 bytes of 0x5A keep the entry with bytes
    // that are no module.
    const std::vector<std::uint8_t> modules[] = {{}, std::vector<std::uint8_t>(300, 0x5A)};
    for (const std::vector<std::uint8_t>& module : modules) {
        SCOPED_TRACE(testing::Message() << "module of " << module.size() << " bytes");
        ModuleSwapped swapped(module);
        HeadlessIntro intro;
        ASSERT_TRUE(intro.started) << startupFailure();
        EXPECT_EQ(startupFailure(), "");
        EXPECT_EQ(currentSong, nullptr);
        EXPECT_TRUE(audioOutput.waveOut.open);
        EXPECT_EQ(composeFrame(), 1);
        // The ring keeps playing silence.
        std::vector<std::int16_t> played(2 * 32000);
        renderOfflineFrames(played.data(), 32000);
        EXPECT_EQ(std::count(played.begin(), played.end(), 0), static_cast<std::ptrdiff_t>(played.size()));
    }
}

TEST(Content, NoAudioDeviceEndsStartUpWithOneLineGivingTheReasonAndNamingMuteAndRecord) {
    // An unknown driver name makes opening the audio device fail. The hint is reset before the
    // checks, so a failed expectation cannot leave it set.
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "no-such-audio-driver");
    IntroOptions options;
    options.headless = true;
    const int exitCode = runIntro(options);
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    EXPECT_EQ(exitCode, 1);
    // The device's own reason follows what failed: SDL names the driver it could not use.
    EXPECT_EQ(startupFailure().rfind("cannot open an audio device: ", 0), 0u) << startupFailure();
    EXPECT_NE(startupFailure().find("no-such-audio-driver"), std::string::npos) << startupFailure();
    EXPECT_NE(startupFailure().find("--mute"), std::string::npos) << startupFailure();
    EXPECT_NE(startupFailure().find("--record"), std::string::npos) << startupFailure();
    EXPECT_EQ(startupFailure().find('\n'), std::string::npos);
    // The full shut-down ran.
    EXPECT_EQ(display.directDraw, nullptr);
    EXPECT_FALSE(audioOutput.waveOut.open);
    EXPECT_EQ(currentSong, nullptr);
}

// What a restore of lost surfaces leaves: pictures wiped to black, drawn again by the next frame.
TEST(Content, PicturesWipedByALostDisplayAreDrawnAgainAfterTheRestore) {
    HeadlessIntro intro;
    ASSERT_TRUE(intro.started) << startupFailure();
    // Each row sums width × 2 bytes, two bytes per 16-bit pixel, and skips any padding up to
    // pitch.
    const auto checksum = [](Surface& surface) {
        const std::uint8_t* pixels = surface.lock();
        std::uint64_t sum = 0;
        for (std::int32_t y = 0; y < surface.height; ++y) {
            for (std::int32_t x = 0; x < surface.width * 2; ++x)
                sum += pixels[y * surface.pitch + x];
        }
        surface.unlock();
        return sum;
    };
    Surface* pictures[] = {&backgroundSurface, &strip1Surface, &strip2Surface,
                           &strip3Surface,     &strip4Surface, &scroller.font};
    std::vector<std::uint64_t> drawn;
    for (Surface* picture : pictures)
        drawn.push_back(checksum(*picture));
    for (Surface* picture : pictures)
        picture->fill(0);

    // With no restore counted, the frame leaves the wiped pictures black.
    EXPECT_EQ(composeFrame(), 1);
    EXPECT_EQ(checksum(backgroundSurface), 0u) << "nothing was lost, so nothing is redrawn";

    // Raising surfacesRestored stands for a restore after a lost display, so the next frame draws
    // all six pictures again.
    ++display.directDraw->surfacesRestored;
    EXPECT_EQ(composeFrame(), 1);
    for (std::size_t i = 0; i < std::size(pictures); ++i) {
        // A nonzero first checksum keeps the comparison from passing on a picture that was black
        // all along.
        EXPECT_NE(drawn[i], 0u);
        EXPECT_EQ(checksum(*pictures[i]), drawn[i]) << "picture " << i;
    }
}
