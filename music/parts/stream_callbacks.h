// The intro's installed stream callbacks: the one set of routines loadSong reads modules through.
#pragma once

#include "music/module/stream.h"

// Installs all five, or empties all five when any one is missing.
void setStreamCallbacks(void* (*open)(const char*), void (*close)(void*),
                        void (*read)(void*, std::int32_t, void*),
                        void (*seek)(void*, std::int32_t, std::uint8_t), std::int32_t (*tell)(void*));
void setStreamCallbacks(const StreamCallbacks& callbacks);

const StreamCallbacks& streamCallbacks();
bool streamCallbacksInstalled();
