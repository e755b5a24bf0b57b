#!/bin/sh
# e2e: intro.exe --record under Wine gives the Linux recording of the same length: every frame's decoded
# pixels and the WAV's bytes.
# Usage: record_matches_linux.sh WINE_RUN INTRO_EXE LINUX_INTRO OUTPUT_DIR
set -u
wineRun=$1
introExe=$2
linuxIntro=$3
outDir=$4/record
seconds=4
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
[ -x "$linuxIntro" ] || fail "no Linux intro at $linuxIntro to compare with (build it first: make build)"
. "$(dirname "$0")/xvfb.sh"
rm -rf "$outDir"
mkdir -p "$outDir"
"$linuxIntro" --record "$outDir/linux" --seconds $seconds >/dev/null 2>"$outDir/linux.stderr" ||
    fail "the Linux recording failed: $(cat "$outDir/linux.stderr")"
"$wineRun" "$introExe" --record "$outDir/windows" --seconds $seconds >/dev/null 2>"$outDir/windows.stderr" ||
    fail "the Windows recording failed: $(tr '\r' '\n' <"$outDir/windows.stderr" | tail -n 3)"

cmp -s "$outDir/linux/intro.wav" "$outDir/windows/intro.wav" || fail "intro.wav differs from Linux's"
linuxFrames=$(ls "$outDir/linux" | grep -c '^frame-.*\.png$')
windowsFrames=$(ls "$outDir/windows" | grep -c '^frame-.*\.png$')
[ "$linuxFrames" -gt 0 ] && [ "$linuxFrames" = "$windowsFrames" ] ||
    fail "$windowsFrames frames on Windows, $linuxFrames on Linux"
differing=0
for frame in "$outDir"/linux/frame-*.png; do
    name=$(basename "$frame")
    # Equal files hold equal pixels; only files that differ are decoded and compared pixel by pixel.
    cmp -s "$frame" "$outDir/windows/$name" && continue
    linuxPixels=$(convert "$frame" rgb:- | md5sum)
    windowsPixels=$(convert "$outDir/windows/$name" rgb:- | md5sum)
    [ "$linuxPixels" = "$windowsPixels" ] || { differing=$((differing + 1)); echo "pixels differ: $name" >&2; }
done
[ "$differing" = 0 ] || fail "$differing of $linuxFrames frames differ from Linux's"
echo "ok: $linuxFrames frames and $seconds s of sound identical to the Linux recording"
