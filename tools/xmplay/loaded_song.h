// A module loaded through the library for xmplay, and players of it, freed on every path, with what
// went wrong or was repaired said in one line each.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <span>
#include <string>

#include "tarnwick/xm.h"

struct ModuleFreer {
    void operator()(TxmModule* module) const { txmFreeModule(module); }
};
using LoadedSong = std::unique_ptr<TxmModule, ModuleFreer>;

struct PlayerFreer {
    void operator()(TxmPlayer* player) const { txmFreePlayer(player); }
};
using PlayerHandle = std::unique_ptr<TxmPlayer, PlayerFreer>;

// A player of the module from its start; none when it cannot be made.
PlayerHandle makePlayer(const TxmModule* module, std::int32_t rate, std::int32_t loops);

// Loads the file; on failure writes "xmplay: PATH: reason" to `err` and returns none. Each load
// warning goes to `err` as "xmplay: PATH: warning: ...".
LoadedSong loadSongFile(const std::string& path, std::ostream& err);

// Puts the gain and the muted and soloed channels (counted from 0) on a player just made; channels
// its module lacks are passed over.
void applyChoices(TxmPlayer* player, double gainDecibels, std::span<const std::int32_t> muted,
                  std::span<const std::int32_t> solo);

// The file's name without its folder.
std::string fileNameOf(const std::string& path);

// Writes "xmplay: message" and returns exitFailure.
int fail(std::ostream& err, const std::string& message);
