// What xmplay plays: the files named, the modules under a folder named (by name), and the entries of
// .m3u playlists.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Bounds on what a command line can expand to.
constexpr std::uintmax_t maxPlaylistBytes = 1 << 20;
constexpr std::size_t maxPlaylistFiles = 10000;
constexpr int maxPlaylistDepth = 8; // playlists naming playlists

struct Playlist {
    std::vector<std::string> files;    // in playing order
    std::vector<std::string> problems; // "PATH: reason", one line each
};

// Expands the inputs in order: a folder into every .xm and .mod file under it (in every subfolder,
// extensions in any case, sorted by path), a .m3u or .m3u8 file into its entries (paths relative to
// the playlist's folder; comments and blank lines skipped), anything else as a file to play.
Playlist expandInputs(std::span<const std::string> inputs);

// Whether the name ends in .m3u or .m3u8, in any case.
bool isPlaylistName(const std::string& path);
