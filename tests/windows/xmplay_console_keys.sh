#!/bin/sh
# e2e: xmplay.exe on a console under Wine (a pseudo-terminal from script(1)) shows its view and follows
# the keys: mute, gain, pause, next file, quit; it ends with exit code 0.
# Usage: xmplay_console_keys.sh WINE_RUN XMPLAY_EXE MODULE OUTPUT_DIR
set -u
wineRun=$1
xmplayExe=$2
module=$3
outDir=$4/console_keys
fail() {
    echo "FAIL: $*" >&2
    [ -f "$outDir/typescript" ] && tail -c 2000 "$outDir/typescript" | tr '\033' '~' >&2
    exit 1
}
rm -rf "$outDir"
mkdir -p "$outDir/home"
cp "$module" "$outDir/one.xm"
cp "$module" "$outDir/two.xm"
# Wave-out needs a device: an ALSA file device over null (nothing paces it, so the song runs fast).
cat >"$outDir/home/.asoundrc" <<ASOUND
pcm.!default {
    type file
    slave.pcm "null"
    file "/dev/null"
    format "raw"
}
ASOUND
mkfifo "$outDir/keys"
INTRO_HOME="$outDir/home" timeout 120 script -qfec "'$wineRun' '$xmplayExe' '$outDir/one.xm' '$outDir/two.xm'" \
    "$outDir/typescript" <"$outDir/keys" >/dev/null 2>&1 &
player=$!
exec 3>"$outDir/keys"
shows() {
    tries=0
    while [ $tries -lt 300 ]; do
        grep -aq -- "$1" "$outDir/typescript" 2>/dev/null && return 0
        tries=$((tries + 1))
        sleep 0.1
    done
    return 1
}
shows "one.xm (1/2)" || fail "the view never showed the first file"
for step in "2:2 muted" "+:gain +1 dB" " :PAUSED" "n:two.xm (2/2)"; do
    key=${step%%:*}
    text=${step#*:}
    printf '%s' "$key" >&3
    shows "$text" || fail "after the key '$key' the view never showed '$text'"
done
printf 'q' >&3
exec 3>&-
wait $player
status=$?
[ "$status" = 0 ] || fail "xmplay.exe ended with $status"
echo "ok: the view followed the keys and xmplay.exe ended with 0"
