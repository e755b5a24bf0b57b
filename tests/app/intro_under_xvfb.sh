#!/bin/sh
# e2e: the intro under a private Xvfb shows the background picture and ends with exit code 0 on Escape.
# Usage: intro_under_xvfb.sh INTRO OUTPUT_DIR windowed|fullscreen
set -u
intro=$1
outDir=$2
mode=$3

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A display number nobody uses: no lock file and no socket.
number=""
for n in $(seq 91 160); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
        number=$n
        break
    fi
done
[ -n "$number" ] || fail "no free X display number"

Xvfb ":$number" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
intro_pid=""
cleanup() {
    [ -n "$intro_pid" ] && kill "$intro_pid" 2>/dev/null
    kill "$xvfb" 2>/dev/null
}
trap cleanup EXIT

export DISPLAY=":$number"
unset SDL_VIDEODRIVER WAYLAND_DISPLAY
ready=0
for _ in $(seq 1 50); do
    if xdotool getdisplaygeometry >/dev/null 2>&1; then
        ready=1
        break
    fi
    sleep 0.1
done
[ "$ready" = 1 ] || fail "Xvfb did not start on $DISPLAY"

if [ "$mode" = windowed ]; then
    "$intro" --windowed &
else
    "$intro" &
fi
intro_pid=$!

window=""
for _ in $(seq 1 50); do
    window=$(xdotool search --name "Lumivex DirectDraw Wrapper" 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    kill -0 "$intro_pid" 2>/dev/null || fail "the intro ended before its window appeared"
    sleep 0.1
done
[ -n "$window" ] || fail "no window titled 'Lumivex DirectDraw Wrapper'"
sleep 2

shot="$outDir/intro_$mode.png"
import -window root "$shot" || fail "screenshot failed"
eval "$(xdotool getwindowgeometry --shell "$window")"
if [ "$mode" = fullscreen ]; then
    [ "$X" = 0 ] && [ "$Y" = 0 ] && [ "$WIDTH" = 1024 ] && [ "$HEIGHT" = 768 ] ||
        fail "full screen window is ${WIDTH}x$HEIGHT at $X,$Y, not the 1024x768 desktop at 0,0"
fi
# The picture's upper part (title and artwork) is bright; a missing background would leave it black.
crop="$((WIDTH))x$((HEIGHT * 300 / 480))+$X+$Y"
brightness=$(convert "$shot" -crop "$crop" +repage -colorspace gray -format '%[fx:mean]' info:)
awk -v b="$brightness" 'BEGIN { exit !(b > 0.1) }' || fail "the window shows no background (mean $brightness in $crop of $shot)"

xdotool key --window "$window" Escape
for _ in $(seq 1 50); do
    kill -0 "$intro_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$intro_pid" 2>/dev/null && fail "the intro did not end after Escape"
wait "$intro_pid"
status=$?
intro_pid=""
[ "$status" = 0 ] || fail "exit code $status after Escape"
echo "ok: $mode, background mean $brightness, screenshot $shot"
