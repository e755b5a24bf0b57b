#!/bin/sh
# e2e: xmplay.exe --wav under Wine writes the same bytes as the Linux xmplay for every corpus file, and
# --stdout the same raw sound through a pipe.
# Usage: xmplay_matches_linux.sh WINE_RUN XMPLAY_EXE LINUX_XMPLAY CORPUS_DIR OUTPUT_DIR
set -u
wineRun=$1
xmplayExe=$2
linuxXmplay=$3
corpus=$4
outDir=$5/xmplay
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
[ -x "$linuxXmplay" ] || fail "no Linux xmplay at $linuxXmplay to compare with (build it first: make build)"
ls "$corpus"/*.xm >/dev/null 2>&1 || { echo "skipped: no corpus in $corpus"; exit 77; }
rm -rf "$outDir"
mkdir -p "$outDir"
count=0
for module in "$corpus"/*.xm; do
    name=$(basename "$module" .xm)
    count=$((count + 1))
    "$linuxXmplay" --wav "$outDir/$name.linux.wav" "$module" >/dev/null 2>&1 || fail "Linux xmplay failed on $name"
    "$wineRun" "$xmplayExe" --wav "$outDir/$name.windows.wav" "$module" >/dev/null 2>&1 ||
        fail "xmplay.exe failed on $name"
    cmp -s "$outDir/$name.linux.wav" "$outDir/$name.windows.wav" || fail "$name.xm renders differently on Windows"
    rm -f "$outDir/$name.linux.wav" "$outDir/$name.windows.wav"
done
# Raw sound on standard output must reach a pipe untouched (no text-mode line endings).
"$linuxXmplay" --stdout --seconds 20 "$module" >"$outDir/linux.raw" 2>/dev/null || fail "Linux xmplay --stdout failed"
"$wineRun" "$xmplayExe" --stdout --seconds 20 "$module" 2>/dev/null | cat >"$outDir/windows.raw" ||
    fail "xmplay.exe --stdout failed"
cmp -s "$outDir/linux.raw" "$outDir/windows.raw" || fail "xmplay.exe --stdout writes other bytes than the Linux xmplay"
echo "ok: $count of $count corpus files render to the same bytes, and --stdout too"
