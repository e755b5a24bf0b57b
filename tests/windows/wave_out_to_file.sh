#!/bin/sh
# e2e: xmplay.exe plays through wave-out under Wine into an ALSA file device (a `file` PCM over `null`,
# from an .asoundrc in a home of its own): the music reaches the file and the program ends cleanly.
# Without a sound card nothing paces the device, so this checks what is played, not when.
# Usage: wave_out_to_file.sh WINE_RUN XMPLAY_EXE MODULE OUTPUT_DIR
set -u
wineRun=$1
xmplayExe=$2
module=$3
outDir=$4/wave_out
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
rm -rf "$outDir"
mkdir -p "$outDir/home"
played="$outDir/played.raw"
cat >"$outDir/home/.asoundrc" <<ASOUND
pcm.!default {
    type file
    slave.pcm "null"
    file "$played"
    format "raw"
}
ASOUND
# The intro's 400 ms ring: xmplay's default 40 ms one is refilled in time only when Wine's unpaced file device
# leaves the audio thread the processor.
INTRO_HOME="$outDir/home" timeout 120 "$wineRun" "$xmplayExe" --buffer 400 --seconds 2 "$module" >"$outDir/stdout" 2>"$outDir/stderr"
status=$?
[ "$status" = 0 ] || fail "xmplay.exe ended with $status: $(tail -n 3 "$outDir/stderr")"
[ -s "$played" ] || fail "nothing reached $played"
# The first ring length is silence; music follows. Count bytes that are not zero.
sound=$(od -An -v -tu1 "$played" | tr -s ' ' '\n' | grep -vc '^0*$')
bytes=$(wc -c <"$played")
[ "$sound" -gt 10000 ] || fail "only $sound of $bytes bytes played are not silence"
echo "ok: $bytes bytes played through wave-out, $sound of them sound"
