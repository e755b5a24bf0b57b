// The intro's music state, all of it, and which thread owns what. Nothing else in the engine has
// state outside its objects.
//
// - audioOutput: the one device, opened and closed on the main thread; its audio thread renders the
//   players of the playing songs one block at a time.
// - playingSongs: linked and unlinked on the main thread; the device holds their players.
// - installedStreamCallbacks and memoryStreamBytes: main thread only (set before loading; read by
//   loadSong).
#pragma once

#include <cstdint>
#include <span>

#include "music/module/stream.h"
#include "music/parts/list.h"

struct Device;

// The one audio output of the intro (music/parts/audio_output.h).
extern Device audioOutput;

// Every song being played, in the order they were started.
extern ListNode playingSongs;

// The routines module data is read through: all set or all empty.
extern StreamCallbacks installedStreamCallbacks;

// The bytes the memory stream serves (music/parts/memory_stream.h).
extern std::span<const std::uint8_t> memoryStreamBytes;
