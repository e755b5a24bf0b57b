// xmplay: plays or renders XM files, each to its end, or says what they hold.
#include "tools/xmplay/xmplay.h"

#include <algorithm>
#include <random>

#include "tools/xmplay/info_json.h"
#include "tools/xmplay/live_play.h"
#include "tools/xmplay/loaded_song.h"
#include "tools/xmplay/options.h"
#include "tools/xmplay/playlist.h"
#include "tools/xmplay/render_output.h"
#include "tools/xmplay/song_info.h"

namespace {

// --info and --info --json: one report per file, a blank line between the text ones.
int describeFiles(const XmplayOptions& options, std::ostream& out, std::ostream& err) {
    int code = exitSuccess;
    bool first = true;
    // For ever (--loops 0) is described by one pass.
    const std::int32_t loops = std::max(options.loops, 1);
    for (const std::string& path : options.modulePaths) {
        const LoadedSong song = loadSongFile(path, err);
        if (!song) {
            code = exitFailure;
            continue;
        }
        if (options.json) {
            out << infoJson(songInfoRecord(song.get(), path, options.rate, loops));
        } else {
            if (!first) out << "\n";
            printSongInfo(song.get(), path, options.rate, loops, out);
        }
        first = false;
    }
    return code;
}

} // namespace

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
    // Folders and playlists become the files they hold; what cannot be read is said first.
    const Playlist playlist = expandInputs(options.modulePaths);
    for (const std::string& problem : playlist.problems)
        err << "xmplay: " << problem << "\n";
    if (playlist.files.empty()) return exitFailure; // each input said why
    options.modulePaths = playlist.files;
    if (options.shuffle)
        std::shuffle(options.modulePaths.begin(), options.modulePaths.end(),
                     std::mt19937(std::random_device{}()));
    int code = exitSuccess;
    if (options.info) {
        code = describeFiles(options, out, err);
    } else if (options.renders()) {
        code = renderFiles(options, out, err);
    } else {
        code = playFiles(options, out, err, playlist.problems);
    }
    return code == exitSuccess && !playlist.problems.empty() ? exitFailure : code;
}
