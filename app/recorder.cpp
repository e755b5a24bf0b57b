// The recorder: simulated clock and offline audio driving the shared loop, frames to PNG, sound to WAV,
// and both to MP4 through ffmpeg when it is installed.
#include "app/recorder.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/content.h"
#include "app/frame_output.h"
#include "app/intro_shell.h"
#include "music/parts/audio_output.h"
#include "music/wav_file.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/file_path.h"
#include "platform/process.h"
#include "platform/progress_line.h"
#include "platform/stop_signal.h"

namespace {

constexpr std::uint32_t passMilliseconds = 1;
constexpr std::uint32_t framesPerPass = audioOutputRate / 1000 * passMilliseconds;
constexpr std::uint32_t bytesPerSoundFrame = 4;
constexpr std::uint32_t progressEveryFrames = 25;
// A frame is composed every 26 ms of tick count: the video's frame rate as a fraction.
constexpr const char* videoFrameRate = "500/13";

std::uint32_t simulatedNow = 0;

std::uint32_t simulatedTicks() {
    return simulatedNow;
}

struct Recording {
    const RecordOptions* options = nullptr;
    std::uint32_t endMs = 0;
    std::uint32_t elapsedMs = 0;
    std::vector<std::int16_t> played; // what the device played, from the start; empty when not kept
    std::uint32_t frames = 0;
    platform::ProgressLine progress{platform::stderrIsTerminal()};
    PngScratch pngScratch;
    std::string error;
};

// Ends the run the way a user does: Escape. The clock stops so no frame falls due meanwhile.
void stopRecording(Recording& recording) {
    recording.endMs = recording.elapsedMs;
    mainWindow->postMessage(platform::MessageKind::KeyDown, platform::KeyEscape);
}

// One loop pass is one millisecond: the clock, the device and, every other pass, the audio pass.
void advanceOneMillisecond(void* context) {
    Recording& recording = *static_cast<Recording*>(context);
    if (recording.elapsedMs == recording.endMs) return;
    std::int16_t* played = nullptr;
    if (!recording.played.empty()) {
        played = recording.played.data() + static_cast<std::size_t>(recording.elapsedMs) * framesPerPass * 2;
    }
    ++recording.elapsedMs;
    simulatedNow = recording.elapsedMs;
    platform::waveOutAdvance(audioOutput.waveOut, framesPerPass * bytesPerSoundFrame,
                             reinterpret_cast<std::uint8_t*>(played));
    if (recording.elapsedMs % audioThreadSleepMilliseconds == 0) audioThreadPass();
    const LoopHooks& observer = recording.options->observer;
    if (observer.beforePass) observer.beforePass(observer.context);
    if (recording.elapsedMs == recording.endMs) stopRecording(recording);
}

bool saveFrame(Recording& recording) {
    platform::PixelSurface* shown = display.primary;
    std::int32_t pitch = 0;
    const std::uint8_t* pixels = shown != nullptr ? shown->lock(pitch) : nullptr;
    if (pixels == nullptr) {
        recording.error = "cannot read frame " + std::to_string(recording.frames) + " back from the display";
        return false;
    }
    const bool written = outputFrame(recording.options->directory, recording.frames, pixels, shown->width(),
                                     shown->height(), pitch, recording.pngScratch, recording.error);
    shown->unlock();
    return written;
}

void keepFrame(void* context) {
    Recording& recording = *static_cast<Recording*>(context);
    const LoopHooks& observer = recording.options->observer;
    if (observer.afterFrame) observer.afterFrame(observer.context);
    ++recording.frames;
    if (recording.options->writeFiles && !saveFrame(recording)) {
        stopRecording(recording);
        return;
    }
    const double done = recording.elapsedMs / (recording.options->seconds * 1000.0);
    if (recording.frames % progressEveryFrames == 0 && recording.progress.due(done)) {
        std::fprintf(stderr, "%sintro: %s frame %u, %.1f of %d s%s", recording.progress.start(),
                     recording.options->writeFiles ? "recording" : "soak",
                     static_cast<unsigned>(recording.frames), recording.elapsedMs / 1000.0,
                     static_cast<int>(recording.options->seconds), recording.progress.end());
    }
}

// ffmpeg reads the frame name as a pattern: a % of the directory's own must be doubled.
std::string escapePercent(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        escaped += c;
        if (c == '%') escaped += '%';
    }
    return escaped;
}

// The last line of text that is not blank; empty when there is none.
std::string lastLine(const std::string& text) {
    const std::size_t end = text.find_last_not_of(" \t\r\n");
    if (end == std::string::npos) return {};
    const std::size_t newline = text.find_last_of("\r\n", end);
    const std::size_t start = newline == std::string::npos ? 0 : newline + 1;
    return text.substr(start, end + 1 - start);
}

// Runs ffmpeg on the frames and the WAV with an argument vector: the directory is never read by a shell.
bool encodeVideo(const std::string& ffmpeg, const std::string& directory, std::string& error) {
    // Absolute paths start with '/', so ffmpeg takes none of them for an option or a protocol name.
    std::error_code code;
    const std::string folder =
        platform::fileName(std::filesystem::absolute(platform::filePath(directory), code).lexically_normal());
    if (code) {
        error = "cannot resolve " + directory + ": " + code.message();
        return false;
    }
    const std::string base = folder.back() == '/' ? folder : folder + "/";
    // Two to a line: each option beside its value.
    // clang-format off
    std::vector<std::string> arguments = {ffmpeg,          "-nostdin",
                                          "-hide_banner",  "-y",
                                          "-loglevel",     "error",
                                          "-framerate",    videoFrameRate,
                                          "-i",            escapePercent(base) + "frame-%05d.png",
                                          "-i",            base + "intro.wav",
                                          "-pix_fmt",      "yuv420p",
                                          "-c:a",          "aac",
                                          "-map_metadata", "-1",
                                          "-fflags",       "+bitexact",
                                          "-flags:v",      "+bitexact",
                                          "-flags:a",      "+bitexact",
                                          "-shortest",     base + "intro.mp4"};
    // clang-format on
    const std::string video = base + "intro.mp4";
    std::string said;
    const int exitCode = platform::runProgram(arguments, &said);
    if (exitCode < 0) {
        error = platform::lastError();
        return false;
    }
    if (exitCode != 0) {
        // What it got written of the video is no video.
        std::filesystem::remove(platform::filePath(video), code);
        const std::string reason = lastLine(said);
        error = "ffmpeg could not make " + video + (reason.empty() ? "" : " (" + reason + ")") +
                "; the frames and intro.wav are there";
        return false;
    }
    return true;
}

// A run ended by a stop signal: what was made stays, the exit code says which signal as a shell would.
int interrupted(const Recording& recording, std::string& error) {
    char text[64];
    std::snprintf(text, sizeof text, "interrupted after %.1f s and %u frames", recording.elapsedMs / 1000.0,
                  static_cast<unsigned>(recording.frames));
    error = text;
    if (recording.options->writeFiles)
        error += "; " + recording.options->directory + " holds the frames and intro.wav made until then";
    return 128 + platform::stopSignal();
}

} // namespace

bool parseSeconds(const char* text, std::int32_t& seconds) {
    const char* end = text + std::strlen(text);
    std::int32_t value = 0;
    const auto [next, code] = std::from_chars(text, end, value);
    if (code != std::errc{} || next != end || value < minRecordSeconds || value > maxRecordSeconds)
        return false;
    seconds = value;
    return true;
}

std::string findProgram(const std::string& name, const char* searchPath) {
    if (searchPath == nullptr) return {};
    std::string_view rest(searchPath);
    for (;;) {
        const std::size_t colon = rest.find(platform::searchPathSeparator);
        const std::string_view folder = rest.substr(0, colon);
        const std::string candidate =
            (folder.empty() ? std::string(".") : std::string(folder)) + "/" + name + platform::programSuffix;
        if (platform::isRunnable(candidate)) return candidate;
        if (colon == std::string_view::npos) return {};
        rest.remove_prefix(colon + 1);
    }
}

int recordIntro(const RecordOptions& options, RecordResult& result, std::string& error) {
    result = {};
    if (options.seconds < minRecordSeconds || options.seconds > maxRecordSeconds) {
        error = "a recording lasts " + std::to_string(minRecordSeconds) + " to " +
                std::to_string(maxRecordSeconds) + " seconds";
        return 1;
    }
    if (options.writeFiles) {
        std::error_code code;
        const std::filesystem::path folder = platform::filePath(options.directory);
        std::filesystem::create_directories(folder, code);
        if (code || !std::filesystem::is_directory(folder, code)) {
            error = "cannot make the folder " + options.directory + (code ? ": " + code.message() : "");
            return 1;
        }
        // Frames of a longer earlier take would stay behind the new ones and end up in the video.
        if (std::filesystem::exists(folder / "frame-00001.png", code)) {
            error = options.directory +
                    " already holds a recording (frame-00001.png); give a new or empty folder";
            return 1;
        }
    }
    Recording recording;
    recording.options = &options;
    recording.endMs = static_cast<std::uint32_t>(options.seconds) * 1000u;
    if (options.writeFiles)
        recording.played.assign(static_cast<std::size_t>(recording.endMs) * framesPerPass * 2, 0);

    simulatedNow = 0;
    platform::setTickSource(simulatedTicks);
    IntroOptions intro;
    intro.headless = true;
    intro.audioBackend = platform::WaveOutBackend::Offline;
    intro.hooks = {advanceOneMillisecond, keepFrame, &recording};
    const int exitCode = runIntro(intro);
    platform::setTickSource(nullptr);
    std::fputs(recording.progress.finish(), stderr);
    result.frames = recording.frames;
    if (exitCode != 0) return exitCode;
    if (!recording.error.empty()) {
        error = recording.error;
        return 1;
    }
    if (!options.writeFiles) return platform::stopSignal() != 0 ? interrupted(recording, error) : 0;

    // An interrupted run keeps the sound of the time it ran.
    const std::size_t playedSamples = static_cast<std::size_t>(recording.elapsedMs) * framesPerPass * 2;
    const std::span<const std::int16_t> played(recording.played.data(), playedSamples);
    const std::string wavPath = options.directory + "/intro.wav";
    if (!writeWav(wavPath, played, audioOutputRate, error)) return 1;
    if (platform::stopSignal() != 0) return interrupted(recording, error);
    const std::string ffmpeg = findProgram("ffmpeg", std::getenv("PATH"));
    result.ffmpegFound = !ffmpeg.empty();
    if (ffmpeg.empty()) return 0;
    // Ctrl-C reaches ffmpeg as well, which then fails.
    if (!encodeVideo(ffmpeg, options.directory, error))
        return platform::stopSignal() != 0 ? interrupted(recording, error) : 1;
    result.video = true;
    return 0;
}
