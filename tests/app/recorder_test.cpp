// The recorder: identical files on every run, the first frame, the sound the device played, the soak run,
// the folder and ffmpeg given as plain arguments, and finding programs on a PATH.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/recorder.h"
#include "platform/resources.h"
#include "tests/app/png_reader.h"
#include "tests/support/song_render.h"

namespace fs = std::filesystem;

namespace {

// Opened in binary mode so the bytes compare exactly; a file that cannot be opened reads as an
// empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file of a folder by name, with its bytes.
std::map<std::string, std::string> folderContents(const fs::path& folder) {
    // Keyed by file name so two folders compare equal whatever order the directory iterator gives.
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        files[entry.path().filename().string()] = readFile(entry.path());
    }
    return files;
}

// A fresh folder of its own under the temporary directory, removed at the end.
class ScratchFolder {
  public:
    // The process id and the name keep each scratch folder apart; anything left at that path is
    // removed first so a folder always starts empty.
    explicit ScratchFolder(const std::string& name)
        : path(fs::temp_directory_path() / ("intro-recorder-" + std::to_string(getpid()) + "-" + name)) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    // Removes everything written under the folder, including recordings made into sub-folders of
    // it.
    ~ScratchFolder() { fs::remove_all(path); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path path;
};

// Sets PATH for its lifetime: the recorder looks for ffmpeg there.
class SearchPath {
  public:
    // The old value is kept to put back at the end; when PATH was unset it comes back as an empty
    // PATH.
    explicit SearchPath(const std::string& value) {
        if (const char* old = std::getenv("PATH")) saved = old;
        setenv("PATH", value.c_str(), 1);
    }
    ~SearchPath() { setenv("PATH", saved.c_str(), 1); }
    SearchPath(const SearchPath&) = delete;
    SearchPath& operator=(const SearchPath&) = delete;

  private:
    std::string saved;
};

// One second of tick count at a frame every 26 ms: frames at 26, 52, ... 988.
constexpr std::uint32_t framesInOneSecond = 38;
// Size of the WAV header ahead of the samples; a one-second file holds 32000 sample frames of 4
// bytes each after it.
constexpr std::size_t wavHeaderBytes = 44;

// Returns the recorder's exit code: 0 on success, 1 on each refusal these tests check.
int recordOneSecond(const fs::path& folder, RecordResult& result, std::string& error) {
    RecordOptions options;
    options.directory = folder.string();
    options.seconds = 1;
    return recordIntro(options, result, error);
}

// The suite records once into "take" and several tests read that recording; others write their own
// sub-folders beside it, and the refusal test relies on "take" already holding frames.
class Recorder : public testing::Test {
  protected:
    // One recording without ffmpeg, shared by the tests that only read it.
    static void SetUpTestSuite() {
        folder = std::make_unique<ScratchFolder>("shared");
        // An empty PATH means ffmpeg cannot be found, so the shared take has frames and sound but
        // no video; PATH comes back when SetUpTestSuite returns.
        SearchPath noPrograms("");
        exitCode = recordOneSecond(folder->path / "take", result, error);
    }
    static void TearDownTestSuite() { folder.reset(); }

    static inline std::unique_ptr<ScratchFolder> folder;
    static inline RecordResult result;
    static inline std::string error;
    static inline int exitCode = -1;
};

} // namespace

TEST_F(Recorder, WritesEveryFrameAndTheSoundAndNoVideoWithoutFfmpeg) {
    ASSERT_EQ(exitCode, 0) << error;
    EXPECT_EQ(result.frames, framesInOneSecond);
    EXPECT_FALSE(result.ffmpegFound);
    EXPECT_FALSE(result.video);
    const auto files = folderContents(folder->path / "take");
    // 38 PNG frames plus intro.wav; frame names are numbered from 1 and padded to five digits.
    EXPECT_EQ(files.size(), framesInOneSecond + 1);
    EXPECT_EQ(files.count("frame-00001.png"), 1u);
    EXPECT_EQ(files.count("frame-00038.png"), 1u);
    EXPECT_EQ(files.count("frame-00039.png"), 0u);
    ASSERT_EQ(files.count("intro.wav"), 1u);
    EXPECT_EQ(files.at("intro.wav").size(), wavHeaderBytes + 32000u * 4u);
}

TEST_F(Recorder, FrameOneShowsTheFourthStarWhiteAt148_405) {
    RgbPicture frame;
    ASSERT_TRUE(readPng((folder->path / "take" / "frame-00001.png").string(), frame));
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 480);
    // A white 5-6-5 pixel widens to 255 in each channel, as the Widen565 cases show.
    const std::uint8_t* star = frame.at(148, 405);
    EXPECT_EQ(star[0], 255);
    EXPECT_EQ(star[1], 255);
    EXPECT_EQ(star[2], 255);
    // The star moved 4 pixels from where it was placed: nothing white at its start.
    EXPECT_NE(frame.at(144, 405)[0], 255);
}

TEST_F(Recorder, TheSoundIsTheModuleAsTheSongRendererPlaysItFromTheStart) {
    const std::string wav = readFile(folder->path / "take" / "intro.wav");
    ASSERT_EQ(wav.size(), wavHeaderBytes + 32000u * 4u);
    const platform::ResourceBytes module = platform::findResource("TRACK", "XM");
    ASSERT_TRUE(module);
    RenderOptions options;
    options.seconds = 1.0;
    std::vector<std::int16_t> rendered;
    std::string renderError;
    // Renders the same XM resource for the same second; equal bytes mean the offline device wrote
    // exactly what the song renderer produces.
    ASSERT_TRUE(renderSongBytes({module.data, module.size}, options, rendered, renderError)) << renderError;
    ASSERT_EQ(rendered.size() * 2, wav.size() - wavHeaderBytes);
    EXPECT_EQ(std::memcmp(rendered.data(), wav.data() + wavHeaderBytes, wav.size() - wavHeaderBytes), 0);
    // The ring's first pass is silent; then the music is heard.
    const auto* samples = reinterpret_cast<const std::int16_t*>(wav.data() + wavHeaderBytes);
    // 12800 sample frames of two 16-bit samples each.
    const std::size_t ringSamples = 12800 * 2;
    EXPECT_EQ(std::count(samples, samples + ringSamples, 0), static_cast<std::ptrdiff_t>(ringSamples));
    // 64000 samples are the whole second; fewer zeros than the samples after the ring means the
    // music is heard there.
    EXPECT_LT(std::count(samples + ringSamples, samples + 64000, 0),
              64000 - static_cast<std::ptrdiff_t>(ringSamples));
}

TEST_F(Recorder, ASecondRecordingIsTheSameFileForFile) {
    ASSERT_EQ(exitCode, 0) << error;
    // No ffmpeg again, so both folders hold the same set of files and none is a video.
    SearchPath noPrograms("");
    RecordResult again;
    std::string againError;
    ASSERT_EQ(recordOneSecond(folder->path / "again", again, againError), 0) << againError;
    const auto first = folderContents(folder->path / "take");
    const auto second = folderContents(folder->path / "again");
    ASSERT_EQ(first.size(), second.size());
    for (const auto& [name, bytes] : first) {
        ASSERT_EQ(second.count(name), 1u) << name;
        // Every PNG and the WAV must match byte for byte, so nothing in them may vary between
        // runs.
        EXPECT_TRUE(second.at(name) == bytes) << name << " differs";
    }
}

TEST_F(Recorder, ASoakComposesTheSameFramesAndWritesNothing) {
    const fs::path untouched = folder->path / "soak";
    RecordOptions options;
    options.directory = untouched.string();
    options.seconds = 1;
    // A soak composes every frame but keeps nothing, so the folder is not even created.
    options.writeFiles = false;
    RecordResult soak;
    std::string soakError;
    EXPECT_EQ(recordIntro(options, soak, soakError), 0) << soakError;
    EXPECT_EQ(soak.frames, framesInOneSecond);
    EXPECT_FALSE(fs::exists(untouched));
}

TEST_F(Recorder, AFolderThatCannotBeMadeFailsWithOneLine) {
    const fs::path blocker = folder->path / "a-file";
    // A regular file where a folder should be makes creating "a-file/frames" fail.
    std::ofstream(blocker) << "not a folder";
    RecordResult failed;
    std::string failure;
    EXPECT_EQ(recordOneSecond(blocker / "frames", failed, failure), 1);
    // The message must name the blocking path and fit on one line; no frames are counted because
    // the failure comes before any frame.
    EXPECT_NE(failure.find("a-file"), std::string::npos) << failure;
    EXPECT_EQ(failure.find('\n'), std::string::npos);
    EXPECT_EQ(failed.frames, 0u);
}

TEST_F(Recorder, AFolderHoldingARecordingIsLeftAlone) {
    const fs::path take = folder->path / "take";
    const auto before = folderContents(take);
    RecordResult refused;
    std::string failure;
    // Recording into the shared take again is refused and its files stay byte for byte as they
    // were.
    EXPECT_EQ(recordOneSecond(take, refused, failure), 1);
    EXPECT_NE(failure.find("already holds a recording"), std::string::npos) << failure;
    EXPECT_EQ(refused.frames, 0u);
    EXPECT_TRUE(folderContents(take) == before);
}

TEST_F(Recorder, LengthsOutsideOneSecondToAnHourAreRefused) {
    // Zero, a negative length and one past maxRecordSeconds are each refused before any folder is
    // made.
    for (std::int32_t seconds : {0, -5, maxRecordSeconds + 1}) {
        RecordOptions options;
        options.directory = (folder->path / "never").string();
        options.seconds = seconds;
        RecordResult refused;
        std::string failure;
        EXPECT_EQ(recordIntro(options, refused, failure), 1) << seconds;
        EXPECT_FALSE(failure.empty());
        EXPECT_FALSE(fs::exists(folder->path / "never"));
    }
}

// A stand-in ffmpeg writes the arguments it got one per line and makes the file named last.
TEST_F(Recorder, FfmpegGetsTheFolderAsPlainArgumentsWhateverItsName) {
    ScratchFolder tools("tools");
    const fs::path log = tools.path / "arguments.txt";
    const fs::path stub = tools.path / "ffmpeg";
    // The stub logs each argument on its own line to STUB_LOG, then creates an empty file at the
    // last argument so the recorder finds its video.
    std::ofstream(stub) << "#!/bin/sh\n"
                           "for a in \"$@\"; do printf '%s\\n' \"$a\"; last=$a; done > \"$STUB_LOG\"\n"
                           ": > \"$last\"\n";
    // Replaces the permissions with read, write and execute for the owner so the stub can run.
    fs::permissions(stub, fs::perms::owner_all);
    setenv("STUB_LOG", log.c_str(), 1);
    SearchPath onlyStub(tools.path.string());
    // The name holds a percent sign, quotes, a dollar sign, a semicolon and spaces, which a shell
    // or the frame pattern would otherwise treat specially.
    const std::string name = "50% -y 'it''s' $HOME; rm -rf x";
    const fs::path target = folder->path / name;
    RecordResult made;
    std::string failure;
    ASSERT_EQ(recordOneSecond(target, made, failure), 0) << failure;
    unsetenv("STUB_LOG");
    EXPECT_TRUE(made.ffmpegFound);
    EXPECT_TRUE(made.video);
    std::vector<std::string> arguments;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
        arguments.push_back(line);
    // At least the frame pattern, the sound, the output and the flags ahead of them.
    ASSERT_GE(arguments.size(), 5u);
    const std::string absolute = fs::absolute(target).lexically_normal().string();
    // Only the percent sign of the folder's own name is doubled, since the frame pattern gives % a
    // meaning; the directory part before the name stays as the absolute path has it.
    const std::string pattern = "50%% -y 'it''s' $HOME; rm -rf x/frame-%05d.png";
    EXPECT_NE(std::find(arguments.begin(), arguments.end(),
                        absolute.substr(0, absolute.size() - name.size()) + pattern),
              arguments.end());
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), absolute + "/intro.wav"), arguments.end());
    EXPECT_EQ(arguments.back(), absolute + "/intro.mp4");
    // The output file exists only because the stub ran with that path as its last argument.
    EXPECT_TRUE(fs::exists(target / "intro.mp4"));
}

// Three folders each hold something named tool: a plain file that cannot run, an executable script
// and a directory.
TEST(FindProgram, TakesTheFirstExecutableFileAlongThePath) {
    ScratchFolder scratch("find");
    const fs::path plain = scratch.path / "plain";
    const fs::path runnable = scratch.path / "runnable";
    const fs::path folderNamed = scratch.path / "folder";
    for (const fs::path& dir : {plain, runnable, folderNamed})
        fs::create_directories(dir);
    std::ofstream(plain / "tool") << "data";
    std::ofstream(runnable / "tool") << "#!/bin/sh\n";
    fs::permissions(runnable / "tool", fs::perms::owner_all);
    fs::create_directories(folderNamed / "tool");
    struct Case {
        std::string path;
        std::string found;
    };
    const std::string expected = (runnable / "tool").string();
    // The first case finds the script alone; the second skips the plain file and the directory;
    // the third has no executable at all; empty PATH entries in the last are skipped.
    const Case cases[] = {
        {runnable.string(), expected},
        {plain.string() + ":" + folderNamed.string() + ":" + runnable.string(), expected},
        {plain.string() + ":" + folderNamed.string(), ""},
        {"", ""},
        {"::" + runnable.string() + ":", expected},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findProgram("tool", c.path.c_str()), c.found) << c.path;
    // A null PATH finds nothing, as an empty one does.
    EXPECT_EQ(findProgram("tool", nullptr), "");
}
