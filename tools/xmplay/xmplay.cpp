// xmplay: plays or renders an XM file to its end and shows where it is.
#include "tools/xmplay/xmplay.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>

#include "music/audio_output.h"
#include "music/player.h"
#include "music/song_end_watch.h"
#include "music/song_scan.h"
#include "music/wav_file.h"
#include "platform/error.h"
#include "platform/progress_line.h"
#include "platform/stop_signal.h"
#include "platform/thread.h"
#include "tools/xmplay/module_file.h"
#include "tools/xmplay/options.h"
#include "tools/xmplay/song_info.h"
#include "tools/xmplay/status_line.h"
#include "tools/xmplay/terminal.h"

namespace {

constexpr std::uint32_t statusIntervalMilliseconds = 50;
constexpr std::int32_t blocksPerProgressUpdate = 64;

// The song, loaded, with the audio output open at the wanted rate; both released on every path.
struct Session {
    Song* song = nullptr;
    SongEndWatch watch; // the audio thread uses it until the song stops
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() {
        if (song) {
            stopSong(song);
            unwatchSongEnd(*song);
            freeSong(song);
        }
        closeAudioOutput();
    }
};

std::string fileNameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

std::int64_t frameCap(const XmplayOptions& options) {
    const double seconds = options.seconds > 0.0 ? options.seconds : maxPlaySeconds;
    return static_cast<std::int64_t>(std::llround(seconds * options.rate));
}

int fail(std::ostream& err, const std::string& message) {
    err << "xmplay: " << message << "\n";
    return exitFailure;
}

// A file that ended early plays with zeroes for what it lacks; one line says so.
void warnIfTruncated(std::ostream& err, const std::string& path, std::int64_t missingBytes) {
    if (missingBytes > 0) err << "xmplay: " << path << ": " << truncationWarning(missingBytes) << "\n";
}

// Loads the module and opens the output; false with the error already reported.
bool openSession(Session& session, const XmplayOptions& options, platform::WaveOutBackend backend,
                 std::ostream& err, int& code) {
    std::string error;
    std::int64_t missingBytes = 0;
    session.song = loadModuleFile(options.modulePath, nullptr, error, &missingBytes);
    if (!session.song) {
        code = fail(err, options.modulePath + ": " + error);
        return false;
    }
    warnIfTruncated(err, options.modulePath, missingBytes);
    platform::setLastError({});
    if (!openAudioOutput(options.rate, backend)) {
        const bool offline = backend == platform::WaveOutBackend::Offline;
        const std::string& reason = platform::lastError();
        code = fail(err, offline ? "the offline audio output cannot be opened"
                                 : "no audio device can be opened" + (reason.empty() ? "" : ": " + reason) +
                                       " (try --wav OUT.wav to render to a file)");
        return false;
    }
    return true;
}

int renderToWav(const XmplayOptions& options, std::ostream& out, std::ostream& err) {
    std::error_code ignored;
    if (std::filesystem::equivalent(options.wavPath, options.modulePath, ignored)) {
        return fail(err, options.wavPath + ": is the module itself; writing the WAV there would destroy it");
    }
    Session session;
    int code = exitSuccess;
    if (!openSession(session, options, platform::WaveOutBackend::Offline, err, code)) return code;
    const std::int64_t cap = frameCap(options);
    const SongScan scan = scanSong(*session.song, options.rate, options.loops, cap);
    const double totalSeconds = static_cast<double>(std::min(scan.frames, cap)) / options.rate;
    std::string error;
    WavFile wav;
    if (!openWav(wav, options.wavPath, options.rate, error)) return fail(err, error);
    // Ctrl-C ends the render with the WAV finished for what was rendered.
    platform::catchStopSignals();

    platform::ProgressLine progress(isTerminal(STDERR_FILENO));
    const int columns = terminalColumns(STDERR_FILENO) - 1;
    const std::string name = fileNameOf(options.modulePath);
    std::int64_t frames = 0;
    std::int32_t blocks = 0;
    const auto showProgress = [&] {
        const double done = static_cast<double>(frames) / options.rate;
        if (progress.due(totalSeconds > 0.0 ? done / totalSeconds : 1.0))
            err << progress.start() << renderStatusLine(name, done, totalSeconds, columns) << progress.end()
                << std::flush;
    };
    const std::int64_t rendered =
        renderLoadedSong(*session.song, options.loops, cap, [&](std::span<const std::int16_t> pcm) {
            if (!appendWav(wav, pcm)) return false;
            frames += static_cast<std::int64_t>(pcm.size() / 2);
            if (++blocks % blocksPerProgressUpdate == 0) showProgress();
            return platform::stopSignal() == 0;
        });
    showProgress();
    err << progress.finish();
    if (rendered < 0) return fail(err, options.modulePath + ": the song cannot be started");
    if (!closeWav(wav, options.wavPath, error)) return fail(err, error);
    if (const int signal = platform::stopSignal(); signal != 0) {
        err << "xmplay: interrupted; " << options.wavPath << " holds the first "
            << formatTime(static_cast<double>(frames) / options.rate) << "\n";
        return 128 + signal;
    }
    out << "xmplay: wrote " << options.wavPath << ": "
        << formatTime(static_cast<double>(rendered) / options.rate) << " (" << rendered << " frames at "
        << options.rate << " Hz)\n";
    return exitSuccess;
}

int playOnDevice(const XmplayOptions& options, std::ostream& out, std::ostream& err) {
    Session session;
    int code = exitSuccess;
    if (!openSession(session, options, platform::WaveOutBackend::Device, err, code)) return code;
    Song& song = *session.song;
    const std::int64_t cap = frameCap(options);
    const SongScan scan = scanSong(song, options.rate, options.loops, cap);
    const std::int64_t totalFrames = std::min(scan.frames, cap);
    SongEndWatch& watch = session.watch;
    watchSongEnd(song, watch, options.loops);
    if (!startSong(&song))
        return fail(err, options.modulePath + ": the song cannot be started (too many channels?)");

    // The status is for a person watching: only on a terminal, and redrawn in place there.
    const bool showStatus = isTerminal(STDOUT_FILENO);
    const int columns = showStatus ? terminalColumns(STDOUT_FILENO) - 1 : 0;
    platform::ProgressLine statusLine(true);
    PlayStatus status;
    status.fileName = fileNameOf(options.modulePath);
    status.orderCount = song.songLength;
    status.totalSeconds = static_cast<double>(totalFrames) / options.rate;
    RawTerminal terminal;
    // What is heard trails what is mixed by the ring's length.
    const std::int64_t latency = audioOutput.ringFrames;
    for (;;) {
        platform::sleepMilliseconds(statusIntervalMilliseconds);
        const auto played =
            static_cast<std::int64_t>(platform::waveOutPosition(audioOutput.device) / bytesPerFrame);
        const std::int64_t heard = std::max<std::int64_t>(0, played - latency);
        std::int64_t endFrame = -1;
        RowMark mark;
        {
            std::lock_guard lock(audioOutput.blockMutex);
            endFrame = watch.endFrame;
            mark = rowMarkAt(watch, heard);
        }
        if (audioOutputLost()) {
            out << statusLine.finish();
            return fail(err, "the audio device went away while playing " + status.fileName);
        }
        const bool finished = (endFrame >= 0 && heard >= endFrame) || heard >= cap;
        if (showStatus) {
            status.orderPosition = mark.orderPosition;
            status.pattern = mark.pattern;
            status.row = mark.row;
            status.patternRows = mark.pattern < song.patternCount ? song.patterns[mark.pattern].rows : 0;
            status.elapsedSeconds = static_cast<double>(std::min(heard, totalFrames)) / options.rate;
            if (statusLine.due(status.elapsedSeconds / status.totalSeconds))
                out << statusLine.start() << playStatusLine(status, columns) << statusLine.end()
                    << std::flush;
        }
        if (finished || terminal.quitPressed()) break;
    }
    out << statusLine.finish();
    return exitSuccess;
}

} // namespace

std::int64_t renderLoadedSong(Song& song, std::int32_t passes, std::int64_t frameLimit, const PcmSink& sink) {
    SongEndWatch watch;
    watchSongEnd(song, watch, passes);
    if (!startSong(&song)) {
        unwatchSongEnd(song);
        return -1;
    }
    const std::int32_t blockFrames = audioOutput.blockFrames;
    std::int64_t done = 0;
    for (std::int32_t block = 0; done < frameLimit; block = (block + 1) % audioOutput.blockCount) {
        fillBlock(block);
        const std::int64_t end = watch.endFrame >= 0 ? std::min(watch.endFrame, frameLimit) : frameLimit;
        const std::int64_t frames = std::min<std::int64_t>(blockFrames, end - done);
        if (frames <= 0) break;
        const std::int16_t* pcm =
            audioOutput.ringBuffer.get() + static_cast<std::ptrdiff_t>(block) * blockFrames * 2;
        done += frames;
        if (!sink(std::span<const std::int16_t>(pcm, static_cast<std::size_t>(frames) * outputChannels)))
            break;
    }
    stopSong(&song);
    unwatchSongEnd(song);
    return done;
}

int runXmplay(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    XmplayOptions options;
    std::string error;
    if (!parseOptions(args, options, error)) {
        err << "xmplay: " << error << " (see xmplay --help)\n";
        return exitUsage;
    }
    if (options.help) {
        out << usageText();
        return exitSuccess;
    }
    if (options.info) {
        std::int64_t missingBytes = 0;
        if (!printSongInfo(options.modulePath, options.rate, out, error, missingBytes)) {
            return fail(err, options.modulePath + ": " + error);
        }
        warnIfTruncated(err, options.modulePath, missingBytes);
        return exitSuccess;
    }
    if (!options.wavPath.empty()) return renderToWav(options, out, err);
    return playOnDevice(options, out, err);
}
