// Expanding folders and .m3u playlists into the files xmplay plays.
#include "tools/xmplay/playlist.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

namespace fs = std::filesystem;

std::string lowered(std::string text) {
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool endsWith(const std::string& path, const char* extension) {
    // Compares only the final extension, lowered, so "SONG.XM" matches ".xm" and "a.xm.bak" does
    // not.
    return lowered(fs::path(path).extension().string()) == extension;
}

bool isModuleName(const fs::path& path) {
    const std::string name = path.string();
    return endsWith(name, ".xm") || endsWith(name, ".mod");
}

// Gathers every input into `result` under one shared file cap; full() reports reaching that cap
// once.
class Expander {
  public:
    Playlist result;

    void add(const std::string& input, int depth) {
        if (full()) return;
        std::error_code error;
        // A directory is checked first, so a folder named "x.m3u" is walked as a folder. When
        // is_directory fails, the input falls through to the other cases.
        if (fs::is_directory(input, error)) {
            addFolder(input);
        } else if (isPlaylistName(input)) {
            addPlaylist(input, depth);
        } else {
            result.files.push_back(input); // a file that cannot be read says so when it is played
        }
    }

  private:
    bool full() {
        // True once the list reaches maxPlaylistFiles. saidFull makes the "left out" problem
        // appear only once across all inputs.
        if (result.files.size() < maxPlaylistFiles) return false;
        if (!saidFull) {
            result.problems.push_back("more than " + std::to_string(maxPlaylistFiles) +
                                      " files to play; the rest are left out");
            saidFull = true;
        }
        return true;
    }

    void addFolder(const std::string& folder) {
        // Collects into a local list first so the sort orders paths across all subfolders
        // together.
        std::vector<std::string> found;
        std::error_code error;
        // Folders that cannot be read are passed over; links to folders are not followed, so a loop of
        // links cannot make the walk endless.
        fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
        for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
            std::error_code ignored;
            if (walk->is_regular_file(ignored) && isModuleName(walk->path()))
                found.push_back(walk->path().string());
            // Stops once one more file than the cap has been found; the rest could never be added.
            if (found.size() > maxPlaylistFiles) break;
        }
        // An error partway through the walk keeps the files found before it.
        if (error) result.problems.push_back(folder + ": cannot be read: " + error.message());
        if (found.empty() && !error) result.problems.push_back(folder + ": holds no .xm or .mod file");
        std::sort(found.begin(), found.end());
        for (const std::string& file : found) {
            if (full()) return;
            result.files.push_back(file);
        }
    }

    void addPlaylist(const std::string& playlist, int depth) {
        // Direct inputs have depth 0 and each nesting adds 1, so a playlist reached at depth 8 is
        // left out.
        if (depth >= maxPlaylistDepth) {
            result.problems.push_back(playlist + ": playlists nest deeper than " +
                                      std::to_string(maxPlaylistDepth) + "; left out");
            return;
        }
        std::error_code error;
        const std::uintmax_t size = fs::file_size(playlist, error);
        if (error) {
            result.problems.push_back(playlist + ": cannot be read: " + error.message());
            return;
        }
        if (size > maxPlaylistBytes) {
            result.problems.push_back(playlist + ": larger than 1 MiB, too large for a playlist");
            return;
        }
        std::ifstream file(playlist, std::ios::binary);
        if (!file) {
            result.problems.push_back(playlist + ": cannot be read");
            return;
        }
        const fs::path folder = fs::path(playlist).parent_path();
        const std::size_t before = result.files.size();
        for (std::string line; std::getline(file, line);) {
            // Lines may end in \r\n; leading and trailing blanks are not part of the path.
            const auto first = line.find_first_not_of(" \t\r");
            if (first == std::string::npos || line[first] == '#') continue;
            const auto last = line.find_last_not_of(" \t\r");
            // Blanks at both ends are trimmed: "  songs/a.xm\r" becomes "songs/a.xm", which is
            // then joined to the playlist's folder.
            const fs::path entry(line.substr(first, last - first + 1));
            // Entries go back through add, so they may themselves be folders or playlists.
            add((entry.is_absolute() ? entry : folder / entry).string(), depth + 1);
            if (full()) return;
        }
        // Compares against the count before this playlist, so files added by nested playlists
        // count too.
        if (result.files.size() == before) result.problems.push_back(playlist + ": names no file to play");
    }

    bool saidFull = false;
};

} // namespace

bool isPlaylistName(const std::string& path) {
    return endsWith(path, ".m3u") || endsWith(path, ".m3u8");
}

Playlist expandInputs(std::span<const std::string> inputs) {
    Expander expander;
    for (const std::string& input : inputs)
        expander.add(input, 0);
    return std::move(expander.result);
}
