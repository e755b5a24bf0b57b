// Live playback through the library's threaded output, steered by the keys.
#include "tools/xmplay/live_play.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/progress_line.h"
#include "tarnwick/xm_device.h"
#include "tools/xmplay/load_report.h"
#include "tools/xmplay/loaded_song.h"
#include "tools/xmplay/loop_control.h"
#include "tools/xmplay/seek_anchor.h"
#include "tools/xmplay/sound_choices.h"
#include "tools/xmplay/start_point.h"
#include "tools/xmplay/status_line.h"
#include "tools/xmplay/terminal.h"
#include "tools/xmplay/terminal_view.h"
#include "tools/xmplay/xmplay.h"

namespace {

constexpr std::uint32_t refreshMilliseconds = 40;
constexpr double seekSeconds = 10.0;
constexpr double fineSeekSeconds = 1.0;
constexpr double gainStep = 1.0;

// What the keys set, kept from one file to the next.
struct Controls {
    bool paused = false;
    double gainDecibels = 0.0;
    SoundChoices sound;
    std::vector<std::int32_t> muted; // counted from 0
    std::int32_t firstChannel = 0;
    bool showKeys = false;
};

// What a sound key changes.
void changeSound(SoundChoices& sound, Command command) {
    switch (command) {
    case Command::Interpolation:
        nextInterpolation(sound);
        break;
    case Command::StereoNarrower:
    case Command::StereoWider:
        stepStereo(sound, command == Command::StereoWider ? 1 : -1);
        break;
    case Command::TempoDown:
    case Command::TempoUp:
        stepTempo(sound, command == Command::TempoUp ? 1 : -1);
        break;
    case Command::PitchDown:
    case Command::PitchUp:
        stepPitch(sound, command == Command::PitchUp ? 1 : -1);
        break;
    default:
        break;
    }
}

enum class Outcome {
    Ended,    // played to its end (or its --seconds)
    Next,     // n
    Previous, // p
    Quit,     // q or Escape
    Failed    // the device cannot be opened or went away: the reason is in `fatal`
};

struct DeviceCloser {
    void operator()(TxmDevice* device) const { txmCloseDevice(device); }
};
using DeviceHandle = std::unique_ptr<TxmDevice, DeviceCloser>;

// What one file's playback shows and reads: its module, and its player on the one device.
struct Playback {
    const XmplayOptions& options;
    const TxmModule* song;
    DeviceHandle& device; // opened for the first file that plays
    PlayerHandle player;  // already at the start point
    std::string fileName;
    std::int32_t fileIndex;
    std::int32_t fileCount;
    Controls& controls;
    RawTerminal& terminal;
    std::ostream& out;
    std::vector<std::string> messages; // for the view: files skipped and this one's warnings
    std::int64_t startFrame;           // --start or --start-order
    SeekAnchor anchor;
    std::optional<LoopControl> loop; // set as the song starts
    std::string fatal;
};

std::int64_t nowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A line said about a file ("xmplay: PATH: ..."), as the view shows it: with the file's name only.
std::string viewMessage(const std::string& line, const std::string& path) {
    const std::string prefix = "xmplay: " + path + ": ";
    if (!line.starts_with(prefix)) return line.starts_with("xmplay: ") ? line.substr(8) : line;
    return fileNameOf(path) + ": " + line.substr(prefix.size());
}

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

// Marks the channels the choices silence: the muted ones, and while any is soloed, the others.
void showSilenced(std::vector<TxmChannelState>& channels, const std::vector<std::int32_t>& muted,
                  const std::vector<std::int32_t>& solo) {
    const auto listed = [](const std::vector<std::int32_t>& list, std::int32_t channel) {
        return std::find(list.begin(), list.end(), channel) != list.end();
    };
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const auto channel = static_cast<std::int32_t>(i);
        channels[i].silenced = listed(muted, channel) || (!solo.empty() && !listed(solo, channel)) ? 1 : 0;
    }
}

// Carries out one key; an outcome when it ends the file's playback.
std::optional<Outcome> handleKey(Playback& play, const KeyPress& key, std::int32_t channels,
                                 std::int32_t orders, int visible) {
    Controls& controls = play.controls;
    TxmPlayer* player = play.player.get();
    TxmPosition at{};
    txmGetPosition(player, &at);
    // Each key counts from the previous key's target, which may not be heard yet.
    const std::int64_t fromFrame = play.anchor.frameBase(at);
    const std::int32_t fromOrder = play.anchor.orderBase(at);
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
    case Command::SeekBackFine: {
        const double seconds = key.command == Command::SeekBack ? seekSeconds : fineSeekSeconds;
        const std::int64_t target = std::max<std::int64_t>(
            0, fromFrame - static_cast<std::int64_t>(std::llround(seconds * play.options.rate)));
        if (txmSeekFrame(player, target) == TxmOk) play.anchor.seekedToFrame(target, nowMilliseconds());
        break;
    }
    case Command::SeekForward:
    case Command::SeekForwardFine: {
        const double seconds = key.command == Command::SeekForward ? seekSeconds : fineSeekSeconds;
        const std::int64_t target =
            fromFrame + static_cast<std::int64_t>(std::llround(seconds * play.options.rate));
        // Past the end the song is over, as if it had played there; while it loops, the seek is not made.
        if (play.loop->endsBefore(target)) return Outcome::Ended;
        if (txmSeekFrame(player, target) == TxmErrorRange) {
            if (!play.loop->looping()) return Outcome::Ended;
            break;
        }
        play.anchor.seekedToFrame(target, nowMilliseconds());
        break;
    }
    case Command::OrderBack:
        if (txmSeekOrder(player, std::max(fromOrder - 1, 0)) == TxmOk)
            play.anchor.seekedToOrder(std::max(fromOrder - 1, 0), nowMilliseconds());
        break;
    case Command::OrderForward:
        if (fromOrder + 1 >= orders || txmSeekOrder(player, fromOrder + 1) == TxmErrorRange) {
            if (!play.loop->looping()) return Outcome::Ended;
            break;
        }
        play.anchor.seekedToOrder(fromOrder + 1, nowMilliseconds());
        break;
    case Command::ToggleLoop:
        play.loop->toggle(fromFrame);
        break;
    case Command::GainUp:
    case Command::GainDown:
        controls.gainDecibels =
            std::clamp(controls.gainDecibels + (key.command == Command::GainUp ? gainStep : -gainStep),
                       lowestGain, highestGain);
        txmSetGain(player, controls.gainDecibels);
        break;
    case Command::Interpolation:
    case Command::StereoNarrower:
    case Command::StereoWider:
    case Command::TempoDown:
    case Command::TempoUp:
    case Command::PitchDown:
    case Command::PitchUp:
        changeSound(controls.sound, key.command);
        applySound(player, controls.sound);
        break;
    case Command::ToggleChannel: {
        // The digits name the columns on show.
        const std::int32_t channel =
            firstChannelShown(controls.firstChannel, channels, visible) + key.channel;
        if (key.channel < visible && channel < channels) {
            const auto listed = std::find(controls.muted.begin(), controls.muted.end(), channel);
            const bool mute = listed == controls.muted.end();
            if (mute) {
                controls.muted.push_back(channel);
            } else {
                controls.muted.erase(listed);
            }
            txmSetChannelMuted(player, channel, mute ? 1 : 0);
        }
        break;
    }
    case Command::ShowKeys:
        controls.showKeys = !controls.showKeys;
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
    TxmPlayer* player = play.player.get();
    TxmModuleInfo info{};
    txmGetModuleInfo(song, &info);
    // --seconds counts from the start point; without it only the song's passes end it.
    const std::int64_t endFrame = options.seconds > 0.0 ? play.startFrame + frameCap(options)
                                                        : std::numeric_limits<std::int64_t>::max();
    play.loop.emplace([song, rate = options.rate, &sound = play.controls.sound](
                          std::int32_t passes) { return soundLength(song, rate, passes, sound); },
                      options.loops, endFrame);
    const auto totalSeconds = [&](std::int64_t heardFrame) {
        return static_cast<double>(play.loop->shownEnd(heardFrame)) / options.rate;
    };

    if (!play.device) {
        TxmDevice* opened = nullptr;
        const TxmDeviceOptions deviceOptions{options.bufferMilliseconds, 0};
        if (txmOpenDevice(options.rate, &deviceOptions, &opened) != TxmOk) {
            const std::string reason = txmDeviceErrorText();
            play.fatal = "no audio device can be opened" + (reason.empty() ? "" : ": " + reason) +
                         " (try --wav OUT.wav to render to a file)";
            return Outcome::Failed;
        }
        play.device.reset(opened);
    }
    applyChoices(player, play.controls.gainDecibels, play.controls.muted, options.soloChannels);
    applySound(player, play.controls.sound);
    txmSetDevicePaused(play.device.get(), play.controls.paused ? 1 : 0);
    // The player was put at the start point before it joined the device, so the song's opening is
    // never heard; until its first block is, the time shows the start point.
    txmAttachPlayer(play.device.get(), player);
    if (play.startFrame > 0) play.anchor.seekedToFrame(play.startFrame, nowMilliseconds());

    ViewState view;
    view.fileName = play.fileName;
    view.fileIndex = play.fileIndex;
    view.fileCount = play.fileCount;
    view.title = printableText(info.title);
    view.orders = info.orders;
    view.totalSeconds = totalSeconds(play.startFrame);
    view.channels.resize(static_cast<std::size_t>(info.channels));
    // Without the view, a line for each file as it starts says what plays.
    if (!fullScreen && !options.quiet)
        play.out << playingLine(view, terminalSize(STDOUT_FILENO).columns - 1) << std::endl;
    view.messages = play.messages;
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
        if (txmGetDeviceStatus(play.device.get()) == TxmErrorDevice) {
            play.out << progress.finish();
            play.fatal = "the audio device went away while playing " + play.fileName;
            return Outcome::Failed;
        }
        TxmPosition at{};
        txmGetPosition(player, &at);
        const LoopControl::Step step = play.loop->step(at);
        if (step == LoopControl::Step::End) break;
        if (step == LoopControl::Step::Restart) txmRestart(player);
        play.anchor.tick(play.controls.paused, nowMilliseconds());
        const double total = totalSeconds(play.anchor.frameBase(at));
        if (fullScreen) {
            view.position = at;
            // A seek not heard yet shows its target.
            if (const auto target = play.anchor.pendingFrame())
                view.position.seconds = static_cast<double>(*target) / options.rate;
            view.showKeys = play.controls.showKeys;
            view.looping = play.loop->looping();
            view.totalSeconds = total;
            view.paused = play.controls.paused;
            view.gainDecibels = play.controls.gainDecibels;
            view.sound = soundSummary(play.controls.sound);
            view.firstChannel = firstChannelShown(play.controls.firstChannel, info.channels, visible);
            txmGetChannelStates(player, view.channels.data(), info.channels);
            // The library's states are those heard, which trail a key by the ring (and stand still
            // while paused): a mute shows as the key is pressed.
            showSilenced(view.channels, play.controls.muted, options.soloChannels);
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
            status.elapsedSeconds = static_cast<double>(at.frame) / options.rate;
            status.totalSeconds = total;
            if (progress.due(total > 0.0 ? status.elapsedSeconds / total : 1.0))
                play.out << progress.start() << playStatusLine(status, size.columns - 1) << progress.end()
                         << std::flush;
        }
        play.terminal.waitForKey(refreshMilliseconds);
    }
    play.out << progress.finish();
    return Outcome::Ended;
}

} // namespace

int playFiles(const XmplayOptions& options, std::ostream& out, std::ostream& err,
              std::span<const std::string> earlier) {
    const bool terminalOut = isTerminal(STDOUT_FILENO);
    const bool fullScreen = terminalOut && !options.noUi;
    Controls controls;
    controls.gainDecibels = options.gainDecibels;
    controls.sound = options.sound;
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
    // Files skipped since the last one played, and what could not be read before.
    std::vector<std::string> messages(earlier.begin(), earlier.end());
    for (std::int32_t index = 0; index < count;) {
        const std::string& path = options.modulePaths[static_cast<std::size_t>(index)];
        std::vector<std::string> said;
        const LoadedSong song = loadForPlay(path, options, report, &said);
        if (!song) {
            for (const std::string& line : said)
                messages.push_back("skipped " + viewMessage(line, path));
            code = exitFailure;
            ++index;
            continue;
        }
        std::string reason;
        std::int64_t start = 0;
        PlayerHandle player = playerAtStart(song.get(), options, start, reason);
        if (!player) {
            report << "xmplay: " << path << ": " << reason << "\n";
            messages.push_back("skipped " + fileNameOf(path) + ": " + reason);
            code = exitFailure;
            ++index;
            continue;
        }
        for (const std::string& line : said)
            messages.push_back(viewMessage(line, path));
        Playback play{options,
                      song.get(),
                      device,
                      std::move(player),
                      fileNameOf(path),
                      index,
                      count,
                      controls,
                      terminal,
                      out,
                      messages,
                      start,
                      SeekAnchor(options.rate),
                      std::nullopt,
                      {}};
        messages.clear();
        const Outcome outcome =
            playSong(play, screen ? &*screen : nullptr, terminalOut && options.noUi && !options.quiet);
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
