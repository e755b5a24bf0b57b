#!/bin/sh
# e2e: two 2-second recordings are identical file for file (the MP4 too when ffmpeg is installed), frame 1
# shows the white star at (148, 405), and progress off a terminal comes as whole lines.
# Usage: intro_record.sh INTRO WORK_DIR
set -u
intro=$1
work=$2/intro_record

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

rm -rf "$work"
mkdir -p "$work" || fail "cannot make $work"
for take in first second; do
    "$intro" --record "$work/$take" --seconds 2 2>"$work/$take.log" || fail "--record exited $? ($(tail -n 1 "$work/$take.log"))"
done
diff -r "$work/first" "$work/second" >/dev/null || fail "two recordings of 2 s differ: $(diff -rq "$work/first" "$work/second" | head -n 3)"

# A frame every 26 ms of the 2000: 76 frames; 2 s of 16-bit stereo at 32000 Hz after a 44-byte header.
frames=$(find "$work/first" -name 'frame-*.png' | wc -l)
[ "$frames" = 76 ] || fail "$frames frames, not 76"
[ -f "$work/first/frame-00076.png" ] || fail "no frame-00076.png"
wavBytes=$(wc -c <"$work/first/intro.wav")
[ "$wavBytes" = 256044 ] || fail "intro.wav has $wavBytes bytes, not 256044"
if command -v ffmpeg >/dev/null 2>&1; then
    [ -s "$work/first/intro.mp4" ] || fail "ffmpeg is installed but there is no intro.mp4"
else
    [ ! -e "$work/first/intro.mp4" ] || fail "an intro.mp4 without ffmpeg"
fi
tail -n 1 "$work/first.log" | grep -q "recorded 76 frames" || fail "no closing line: $(tail -n 1 "$work/first.log")"
# Not on a terminal: whole progress lines, at most one per tenth, and no carriage returns.
[ "$(tr -cd '\r' <"$work/first.log" | wc -c)" = 0 ] || fail "carriage returns in the log"
progress=$(grep -c "intro: recording frame" "$work/first.log")
[ "$progress" -ge 1 ] && [ "$progress" -le 11 ] || fail "$progress progress lines"

star=$(convert "$work/first/frame-00001.png" -format '%[fx:round(255*r)],%[fx:round(255*g)],%[fx:round(255*b)]' \
    -crop 1x1+148+405 +repage info:)
[ "$star" = "255,255,255" ] || fail "frame 1 at (148, 405) is $star, not the white star"

rm -rf "$work"
echo "ok: two identical recordings of $frames frames, star white"
