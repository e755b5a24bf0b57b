// Live playback through the library's threaded output, steered by the keys.
#include "tools/xmplay/live_play.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/progress_line.h"
#include "platform/thread.h"
#include "tarnwick/xm_device.h"
#include "tools/xmplay/loaded_song.h"
#include "tools/xmplay/status_line.h"
#include "tools/xmplay/terminal.h"
#include "tools/xmplay/terminal_view.h"
#include "tools/xmplay/xmplay.h"

namespace {

constexpr std::uint32_t refreshMilliseconds = 40;
constexpr double seekSeconds = 10.0;
constexpr double gainStep = 1.0;

// What the keys set, kept from one file to the next.
struct Controls {
    bool paused = false;
    double gainDecibels = 0.0;
    std::vector<std::int32_t> muted; // counted from 0
    std::int32_t firstChannel = 0;
};

enum class Outcome {
    Ended,    // played to its end (or its --seconds)
    Next,     // n
    Previous, // p
    Quit,     // q or Escape
    Failed    // the device cannot be opened or went away: the reason is in `fatal`
};

// What one file's playback shows and reads.
struct DeviceCloser {
    void operator()(TxmDevice* device) const { txmCloseDevice(device); }
};
using DeviceHandle = std::unique_ptr<TxmDevice, DeviceCloser>;

// What one file's playback shows and reads: its module, and its player on the one device.
struct Playback {
    const XmplayOptions& options;
    const TxmModule* song;
    DeviceHandle& device; // opened for the first file that plays
    TxmPlayer* player = nullptr;
    std::string fileName;
    std::int32_t fileIndex;
    std::int32_t fileCount;
    Controls& controls;
    RawTerminal& terminal;
    std::ostream& out;
    std::string fatal;
};

// The rows of the pattern on show, read again only when another pattern plays.
struct PatternRows {
    std::int32_t pattern = -1;
    std::int32_t rows = 0;
    std::vector<TxmCell> cells;

    void load(const TxmModule* song, std::int32_t wanted, std::int32_t channels) {
        if (wanted == pattern) return;
        pattern = wanted;
        rows = 0;
        if (txmGetPatternRows(song, wanted, &rows) != TxmOk) rows = 0;
        cells.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(channels), TxmCell{});
        for (std::int32_t row = 0; row < rows && channels > 0; ++row)
            txmGetPatternRow(song, wanted, row, &cells[static_cast<std::size_t>(row * channels)], channels);
    }
};

// The first channel column on show: scrolled no further than the last screenful of channels.
std::int32_t firstChannelShown(std::int32_t wanted, std::int32_t channels, int visible) {
    return std::clamp(wanted, 0, std::max(channels - visible, 0));
}

// Carries out one key; an outcome when it ends the file's playback.
std::optional<Outcome> handleKey(Playback& play, const KeyPress& key, std::int32_t channels,
                                 std::int32_t orders, int visible) {
    Controls& controls = play.controls;
    TxmPlayer* song = play.player;
    TxmPosition at{};
    txmGetPosition(song, &at);
    const auto seekStep = static_cast<std::int64_t>(seekSeconds * play.options.rate);
    switch (key.command) {
    case Command::Quit:
        return Outcome::Quit;
    case Command::NextFile:
        return Outcome::Next;
    case Command::PreviousFile:
        return Outcome::Previous;
    case Command::Pause:
        controls.paused = !controls.paused;
        txmSetDevicePaused(play.device.get(), controls.paused ? 1 : 0);
        break;
    case Command::SeekBack:
        txmSeekFrame(song, std::max<std::int64_t>(0, at.frame - seekStep));
        break;
    case Command::SeekForward:
        // Past the end the song is over, as if it had played there.
        if (txmSeekFrame(song, at.frame + seekStep) == TxmErrorRange) return Outcome::Ended;
        break;
    case Command::OrderBack:
        txmSeekOrder(song, std::max(at.order - 1, 0));
        break;
    case Command::OrderForward:
        if (at.order + 1 >= orders || txmSeekOrder(song, at.order + 1) == TxmErrorRange)
            return Outcome::Ended;
        break;
    case Command::GainUp:
    case Command::GainDown:
        controls.gainDecibels =
            std::clamp(controls.gainDecibels + (key.command == Command::GainUp ? gainStep : -gainStep),
                       lowestGain, highestGain);
        txmSetGain(song, controls.gainDecibels);
        break;
    case Command::ToggleChannel:
        if (key.channel < channels) {
            const auto listed = std::find(controls.muted.begin(), controls.muted.end(), key.channel);
            const bool mute = listed == controls.muted.end();
            if (mute) {
                controls.muted.push_back(key.channel);
            } else {
                controls.muted.erase(listed);
            }
            txmSetChannelMuted(song, key.channel, mute ? 1 : 0);
        }
        break;
    case Command::ScrollLeft:
    case Command::ScrollRight:
        controls.firstChannel = firstChannelShown(
            controls.firstChannel + (key.command == Command::ScrollRight ? 1 : -1), channels, visible);
        break;
    }
    return std::nullopt;
}

Outcome playSong(Playback& play, FullScreen* fullScreen, bool statusLine) {
    const XmplayOptions& options = play.options;
    const TxmModule* song = play.song;
    TxmModuleInfo info{};
    txmGetModuleInfo(song, &info);
    std::int64_t length = 0;
    txmGetLength(song, options.rate, options.loops, &length);
    const std::int64_t cap = frameCap(options);
    const double totalSeconds = static_cast<double>(std::min(length, cap)) / options.rate;

    if (!play.device) {
        TxmDevice* opened = nullptr;
        if (txmOpenDevice(options.rate, nullptr, &opened) != TxmOk) {
            const std::string reason = txmDeviceErrorText();
            play.fatal = "no audio device can be opened" + (reason.empty() ? "" : ": " + reason) +
                         " (try --wav OUT.wav to render to a file)";
            return Outcome::Failed;
        }
        play.device.reset(opened);
    }
    const PlayerHandle player = makePlayer(song, options.rate, options.loops);
    if (!player) {
        play.fatal = play.fileName + ": the song cannot be started";
        return Outcome::Failed;
    }
    play.player = player.get();
    applyChoices(player.get(), play.controls.gainDecibels, play.controls.muted, options.soloChannels);
    txmSetDevicePaused(play.device.get(), play.controls.paused ? 1 : 0);
    txmAttachPlayer(play.device.get(), player.get());

    ViewState view;
    view.fileName = play.fileName;
    view.fileIndex = play.fileIndex;
    view.fileCount = play.fileCount;
    view.title = printableText(info.title);
    view.orders = info.orders;
    view.totalSeconds = totalSeconds;
    view.channels.resize(static_cast<std::size_t>(info.channels));
    // Without the view, a line for each file as it starts says what plays.
    if (!fullScreen)
        play.out << "playing " << fileHeading(view) << "  " << formatTime(totalSeconds) << std::endl;
    PatternRows pattern;
    platform::ProgressLine progress(true);
    TerminalSize shown{0, 0};
    for (;;) {
        const TerminalSize size = terminalSize(STDOUT_FILENO);
        const int visible = visibleChannels(size.columns);
        for (const KeyPress& key : play.terminal.readKeys()) {
            if (const auto outcome = handleKey(play, key, info.channels, info.orders, visible)) {
                play.out << progress.finish();
                return *outcome;
            }
        }
        TxmPosition at{};
        if (txmGetDeviceStatus(play.device.get()) == TxmErrorDevice) {
            play.out << progress.finish();
            play.fatal = "the audio device went away while playing " + play.fileName;
            return Outcome::Failed;
        }
        txmGetPosition(player.get(), &at);
        if (at.ended || at.frame >= cap) break;
        if (fullScreen) {
            view.position = at;
            view.paused = play.controls.paused;
            view.gainDecibels = play.controls.gainDecibels;
            view.firstChannel = firstChannelShown(play.controls.firstChannel, info.channels, visible);
            txmGetChannelStates(player.get(), view.channels.data(), info.channels);
            pattern.load(song, at.pattern, info.channels);
            view.patternRows = pattern.rows;
            view.cells = pattern.cells; // a view of the kept rows, not a copy
            const bool resized = size.columns != shown.columns || size.rows != shown.rows;
            fullScreen->draw(play.out, renderView(view, size.columns, size.rows), size.columns, resized);
            shown = size;
        } else if (statusLine) {
            PlayStatus status;
            status.fileName = play.fileName;
            status.orderPosition = at.order;
            status.orderCount = info.orders;
            status.pattern = at.pattern;
            status.row = at.row;
            pattern.load(song, at.pattern, 0);
            status.patternRows = pattern.rows;
            status.elapsedSeconds = static_cast<double>(std::min(at.frame, cap)) / options.rate;
            status.totalSeconds = totalSeconds;
            if (progress.due(totalSeconds > 0.0 ? status.elapsedSeconds / totalSeconds : 1.0))
                play.out << progress.start() << playStatusLine(status, size.columns - 1) << progress.end()
                         << std::flush;
        }
        platform::sleepMilliseconds(refreshMilliseconds);
    }
    play.out << progress.finish();
    return Outcome::Ended;
}

} // namespace

int playFiles(const XmplayOptions& options, std::ostream& out, std::ostream& err) {
    const bool terminalOut = isTerminal(STDOUT_FILENO);
    const bool fullScreen = terminalOut && !options.noUi;
    Controls controls;
    controls.gainDecibels = options.gainDecibels;
    controls.muted = options.mutedChannels;
    RawTerminal terminal;
    // Lines said while the view covers the screen are shown once it is gone.
    std::ostringstream held;
    std::ostream& report = fullScreen ? held : err;
    std::optional<FullScreen> screen;
    if (fullScreen) {
        out.flush();
        screen.emplace();
    }
    int code = exitSuccess;
    std::string fatal;
    DeviceHandle device;
    const auto count = static_cast<std::int32_t>(options.modulePaths.size());
    for (std::int32_t index = 0; index < count;) {
        const std::string& path = options.modulePaths[static_cast<std::size_t>(index)];
        const LoadedSong song = loadSongFile(path, report);
        if (!song) {
            code = exitFailure;
            ++index;
            continue;
        }
        Playback play{options,  song.get(), device, nullptr, fileNameOf(path), index, count,
                      controls, terminal,   out,    {}};
        const Outcome outcome = playSong(play, screen ? &*screen : nullptr, terminalOut && options.noUi);
        if (outcome == Outcome::Failed) {
            fatal = play.fatal;
            break;
        }
        if (outcome == Outcome::Quit) break;
        // Back from the first file starts it again.
        index = outcome == Outcome::Previous ? std::max(index - 1, 0) : index + 1;
    }
    out.flush();
    screen.reset();
    err << held.str();
    if (!fatal.empty()) return fail(err, fatal);
    return code;
}
