#!/bin/sh
# The layering check: on a small tree it reports exactly the includes that go up, sideways, out of vector/,
# into tests, to SDL outside platform/ or from xmplay into the engine past its public header, down through
# music/'s objects the wrong way, or from the public headers, and it passes on the project's own tree.
set -u
script=$1
project=$2
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

put() { mkdir -p "$tree/$(dirname "$1")"; printf '%s\n' "$2" >"$tree/$1"; }
put platform/window.cpp '#include <SDL.h>
#include "platform/window.h"'
put display/up.cpp '#include "display/surface.h"
#include "effects/scroller.h"'
put display/beside.cpp '#include "music/player.h"'
put vector/out.cpp '#include "vector/object_set.h"
#include "platform/error.h"'
put effects/sdl.cpp '#include <SDL_audio.h>'
put app/relative.cpp '#include "../tools/xmplay/xmplay.h"'
put app/down.cpp '#include "effects/scroller.h"
#include "music/player.h"
#include "display/surface.h"
#include "vector/animation.h"
#include "platform/clock.h"
#include "app/frame.h"
#include "local.h"
#include <vector>'
put tools/soak.cpp '#include "app/recorder.h"'
put tools/xmplay/play.cpp '#include "tarnwick/xm.h"
#include "music/wav_file.h"
#include "music/player.h"'
put music/test_helper.cpp '#include "tests/support/xm_builder.h"'
put tests/any.cpp '#include <SDL.h>
#include "tools/xmplay/xmplay.h"'
put fuzz/any.cpp '#include "app/content.h"'
put fuzz/sdl.cpp '#include <SDL.h>'
put music/module/loader.cpp '#include "music/module/module.h"
#include "music/player/player.h"'
put music/player/replay.cpp '#include "music/module/module.h"
#include "music/device/device.h"'
put music/parts/song.cpp '#include "music/device/device.h"
#include "music/player/player.h"
#include "music/module/module.h"'
put include/tarnwick/extra.h '#include <stdint.h>
#include "tarnwick/xm.h"
#include "music/player/player.h"'

expected="app/relative.cpp:1
display/beside.cpp:1
display/up.cpp:2
effects/sdl.cpp:1
fuzz/sdl.cpp:1
include/tarnwick/extra.h:3
music/module/loader.cpp:2
music/player/replay.cpp:2
music/test_helper.cpp:1
tools/xmplay/play.cpp:3
vector/out.cpp:2"

output=$(bash "$script" "$tree")
status=$?
printf '%s\n' "$output"
[ "$status" != 0 ] || { echo "FAIL: the check passed a tree with bad includes" >&2; exit 1; }
found=$(printf '%s\n' "$output" | grep -o '^[^:]*:[0-9][0-9]*' | sort)
[ "$found" = "$expected" ] || { printf 'FAIL: reported\n%s\nexpected\n%s\n' "$found" "$expected" >&2; exit 1; }

bash "$script" "$project" || { echo "FAIL: the project's own tree does not pass" >&2; exit 1; }
echo "ok"
