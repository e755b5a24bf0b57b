#!/bin/sh
# e2e: the intro under a private Xvfb (and with --mute: there is no sound card) shows cubes, stars and the
# scroller over the background picture after 3 s, and ends with exit code 0 on Escape.
# Usage: intro_under_xvfb.sh INTRO OUTPUT_DIR windowed|fullscreen BACKGROUND_BMP
# The Windows build runs through INTRO_RUNNER (Wine), which names the X window's class after the program
# (INTRO_X_CLASS) and takes longer to start (INTRO_START_TENTHS, tenths of a second, for the window;
# INTRO_SETTLE_SECONDS for the first frames after it).
set -u
xClass=${INTRO_X_CLASS:-WINCLASS1}
settleSeconds=${INTRO_SETTLE_SECONDS:-3}
intro=$1
outDir=$2
mode=$3
background=$4

introLog="$outDir/intro_$mode.stderr"
fail() {
    echo "FAIL: $*" >&2
    [ -s "$introLog" ] && sed 's/^/intro: /' "$introLog" >&2
    exit 1
}

. "$(dirname "$0")/live_intro.sh"
start_xvfb
if [ "$mode" = windowed ]; then
    start_intro --windowed --mute
else
    start_intro --mute
fi
wait_for_window
# The title and the class are separate window properties that may arrive one after the other.
classed=""
for _ in $(seq 1 50); do
    xdotool search --class "$xClass" 2>/dev/null | grep -qx "$window" && classed=yes && break
    sleep 0.1
done
[ -n "$classed" ] || fail "the window's WM_CLASS is not $xClass"
sleep "$settleSeconds"

shot="$outDir/intro_$mode.png"
import -window root "$shot" || fail "screenshot failed"
eval "$(xdotool getwindowgeometry --shell "$window")"
# A window of a known size: the Windows build at a display scaling above 100 %.
if [ -n "${INTRO_WINDOWED_SIZE:-}" ] && [ "${WIDTH}x$HEIGHT" != "$INTRO_WINDOWED_SIZE" ]; then
    fail "the window's inside is ${WIDTH}x$HEIGHT, not $INTRO_WINDOWED_SIZE"
fi
if [ "$mode" = fullscreen ]; then
    [ "$X" = 0 ] && [ "$Y" = 0 ] && [ "$WIDTH" = 1024 ] && [ "$HEIGHT" = 768 ] ||
        fail "full screen window is ${WIDTH}x$HEIGHT at $X,$Y, not the 1024x768 desktop at 0,0"
fi
# The picture's upper part (title and artwork) is bright; a missing background would leave it black.
crop="$((WIDTH))x$((HEIGHT * 300 / 480))+$X+$Y"
brightness=$(convert "$shot" -crop "$crop" +repage -colorspace gray -format '%[fx:mean]' info:)
awk -v b="$brightness" 'BEGIN { exit !(b > 0.1) }' || fail "the window shows no background (mean $brightness in $crop of $shot)"

# The picture at 640 x 480 against the background bitmap: where they clearly differ, something was drawn.
frame="$outDir/intro_${mode}_frame.png"
mask="$outDir/intro_${mode}_drawn.png"
convert "$shot" -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage -resize '640x480!' "$frame" || fail "cannot crop $shot"
convert "$frame" "$background" -compose difference -composite -colorspace gray -threshold 15% "$mask" ||
    fail "cannot compare $frame with $background"
drawn() {
    convert "$mask" -crop "$1" +repage -format '%[fx:round(mean*w*h)]' info:
}
# Cubes: the object area above the star band. Scroller: the band's right part, where the text enters.
# Stars: the band's rows above and below every glyph.
cubes=$(drawn 200x158+18+212)
text=$(drawn 400x77+240+375)
stars=$(($(drawn 640x5+0+370) + $(drawn 640x8+0+452)))
[ "$cubes" -gt 1000 ] || fail "no cubes: $cubes pixels drawn over the object area of $frame"
[ "$text" -gt 100 ] || fail "no scroller: $text pixels drawn in the band of $frame"
[ "$stars" -ge 5 ] || fail "no stars: $stars pixels drawn in the free rows of the band of $frame"

xdotool key --window "$window" Escape
wait_for_exit Escape
[ "$status" = 0 ] || fail "exit code $status after Escape"
echo "ok: $mode, background mean $brightness, cubes $cubes, scroller $text, stars $stars pixels; screenshot $shot"
