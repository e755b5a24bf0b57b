// xmplay: plays or renders XM files, each to its end, or says what they hold.
#include "tools/xmplay/xmplay.h"

#include <algorithm>

#include "tools/xmplay/info_json.h"
#include "tools/xmplay/live_play.h"
#include "tools/xmplay/loaded_song.h"
#include "tools/xmplay/options.h"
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
    if (options.info) return describeFiles(options, out, err);
    if (options.renders()) return renderFiles(options, out, err);
    return playFiles(options, out, err);
}
