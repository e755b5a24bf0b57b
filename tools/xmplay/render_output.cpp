// Rendering XM files through the library's pull-mode render.
#include "tools/xmplay/render_output.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <sstream>
#include <vector>

#include "music/wav_file.h"
#include "music/wav_header.h"
#include "platform/progress_line.h"
#include "platform/stop_signal.h"
#include "tools/xmplay/flac_file.h"
#include "tools/xmplay/load_report.h"
#include "tools/xmplay/loaded_song.h"
#include "tools/xmplay/sound_choices.h"
#include "tools/xmplay/start_point.h"
#include "tools/xmplay/status_line.h"
#include "tools/xmplay/terminal.h"
#include "tools/xmplay/xmplay.h"

namespace {

// Raw output is the machine's own 16-bit samples, which the format promises are little-endian.
static_assert(std::endian::native == std::endian::little);

constexpr std::int32_t pieceFrames = 4096;
constexpr std::int32_t piecesPerProgressUpdate = 16;
constexpr int bytesPerFrame = 4;

struct RenderJob {
    std::string path;
    std::int64_t frames = 0; // what the file renders from its start point: its passes, cut at --seconds
};

// Where the sound goes: a WAV or FLAC file, or standard output (a WAV or raw PCM).
class Sink {
  public:
    Sink(const XmplayOptions& options, std::ostream& out) : options(options), out(out) {}

    bool open(std::uint64_t dataBytes, std::string& error) {
        if (!toFile()) {
            if (!options.wavPath.empty()) {
                const auto header = wavHeader(options.rate, static_cast<std::uint32_t>(dataBytes));
                out.write(reinterpret_cast<const char*>(header.data()), header.size());
            }
            return true;
        }
        if (toFlac()) return flac.open(options.wavPath, options.rate, dataBytes / bytesPerFrame, error);
        return openWav(wav, options.wavPath, options.rate, error);
    }

    bool write(std::span<const std::int16_t> samples) {
        if (toFlac()) return flac.append(samples);
        if (toFile()) return appendWav(wav, samples);
        out.write(reinterpret_cast<const char*>(samples.data()),
                  static_cast<std::streamsize>(samples.size_bytes()));
        return static_cast<bool>(out);
    }

    bool close(std::string& error) {
        if (toFlac()) return flac.close(options.wavPath, error);
        if (toFile()) return closeWav(wav, options.wavPath, error);
        out.flush();
        if (out) return true;
        error = "standard output cannot be written";
        return false;
    }

    bool toFile() const { return !options.wavPath.empty() && options.wavPath != standardOutputName; }
    bool toFlac() const { return toFile() && isFlacName(options.wavPath); }

  private:
    const XmplayOptions& options;
    std::ostream& out;
    WavFile wav;
    FlacFile flac;
};

// Renders one song into the sink with a progress line; the frames rendered, fewer than asked only
// when the sink failed or a stop signal came, or -1 when the song cannot start.
std::int64_t renderJob(const TxmModule* song, const RenderJob& job, const XmplayOptions& options, Sink& sink,
                       std::ostream& err) {
    platform::ProgressLine progress(isTerminal(STDERR_FILENO));
    const bool quiet = options.quiet;
    const int columns = terminalSize(STDERR_FILENO).columns - 1;
    const std::string name = fileNameOf(job.path);
    const double totalSeconds = static_cast<double>(job.frames) / options.rate;
    std::int64_t done = 0;
    const auto showProgress = [&] {
        const double seconds = static_cast<double>(done) / options.rate;
        if (!quiet && progress.due(totalSeconds > 0.0 ? seconds / totalSeconds : 1.0))
            err << progress.start() << renderStatusLine(name, seconds, totalSeconds, columns)
                << progress.end() << std::flush;
    };
    std::vector<std::int16_t> piece(static_cast<std::size_t>(pieceFrames) * 2);
    std::int64_t start = 0;
    std::string reason;
    const PlayerHandle player = playerAtStart(song, options, start, reason);
    if (!player) return -1;
    applyChoices(player.get(), options.gainDecibels, options.mutedChannels, options.soloChannels);
    for (std::int32_t pieces = 1; done < job.frames; ++pieces) {
        const auto wanted = static_cast<std::int32_t>(std::min<std::int64_t>(pieceFrames, job.frames - done));
        const std::int32_t got = txmRender(player.get(), piece.data(), wanted);
        if (got <= 0) break;
        if (!sink.write(std::span<const std::int16_t>(piece.data(), static_cast<std::size_t>(got) * 2)))
            break;
        done += got;
        if (platform::stopSignal() != 0) break;
        if (pieces % piecesPerProgressUpdate == 0) showProgress();
    }
    showProgress();
    err << progress.finish();
    return done;
}

} // namespace

int renderFiles(const XmplayOptions& options, std::ostream& out, std::ostream& err) {
    Sink sink(options, out);
    if (std::string reason; sink.toFlac() && !flacWritable(reason)) return fail(err, reason);
    std::vector<RenderJob> jobs;
    bool anyFailed = false;
    std::uint64_t dataBytes = 0;
    for (const std::string& path : options.modulePaths) {
        std::error_code ignored;
        if (sink.toFile() && std::filesystem::equivalent(options.wavPath, path, ignored)) {
            return fail(err,
                        options.wavPath + ": is the module itself; writing the WAV there would destroy it");
        }
        // Every length first (a WAV on a pipe states them all before the sound); one song in
        // memory at a time.
        const LoadedSong song = loadForPlay(path, options, err);
        if (!song) {
            anyFailed = true;
            continue;
        }
        std::string reason;
        std::int64_t start = 0;
        if (!playerAtStart(song.get(), options, start, reason)) {
            fail(err, path + ": " + reason);
            anyFailed = true;
            continue;
        }
        // For ever (--loops 0) is cut by --seconds.
        std::int64_t length = std::numeric_limits<std::int64_t>::max();
        if (options.loops > 0) length = soundLength(song.get(), options.rate, options.loops, options.sound);
        jobs.push_back(RenderJob{path, std::min(length - start, frameCap(options))});
        dataBytes += static_cast<std::uint64_t>(jobs.back().frames) * bytesPerFrame;
    }
    if (jobs.empty()) return exitFailure;
    // A WAV on a pipe cannot be finished afterwards: its header states the length first.
    if (!options.wavPath.empty() && !sink.toFile() && dataBytes > std::numeric_limits<std::uint32_t>::max()) {
        return fail(err, "the files render to more than a WAV can hold (4 GiB); use --stdout or fewer files");
    }
    std::string error;
    if (!sink.open(dataBytes, error)) return fail(err, error);
    // Ctrl-C ends the render with the WAV finished for what was rendered.
    platform::catchStopSignals();
    std::int64_t rendered = 0;
    for (const RenderJob& job : jobs) {
        std::ostringstream said; // its warnings went out with its length
        const LoadedSong song = loadSongFile(job.path, said);
        if (!song) { // changed since its length was taken
            sink.close(error);
            err << said.str();
            return exitFailure;
        }
        const std::int64_t frames = renderJob(song.get(), job, options, sink, err);
        if (frames < 0) {
            sink.close(error);
            return fail(err, job.path + ": the song cannot be started");
        }
        rendered += frames;
        if (frames < job.frames) break;
    }
    if (!sink.close(error)) return fail(err, error);
    const std::string target = sink.toFile() ? options.wavPath : "standard output";
    if (const int signal = platform::stopSignal(); signal != 0) {
        err << "xmplay: interrupted; " << target << " holds the first "
            << formatTime(static_cast<double>(rendered) / options.rate) << "\n";
        return 128 + signal;
    }
    if (rendered < static_cast<std::int64_t>(dataBytes / bytesPerFrame)) {
        return fail(err, target + " cannot be written");
    }
    if (sink.toFile() && !options.quiet) {
        out << "xmplay: wrote " << options.wavPath << ": "
            << formatTime(static_cast<double>(rendered) / options.rate) << " (" << rendered << " frames at "
            << options.rate << " Hz)\n";
    }
    return anyFailed ? exitFailure : exitSuccess;
}
