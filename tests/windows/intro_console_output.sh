#!/bin/sh
# e2e: intro.exe started from a console program that hands it no standard handles (as a command prompt
# starts a GUI program) writes its usage and its errors on that console, with its exit codes: 0 for --help,
# 2 for an unknown option. (Wine hands such a child the console's own handles, where Windows hands it none
# and the program attaches to its parent's console: the text arrives either way.)
# Usage: intro_console_output.sh WINE_RUN START_DETACHED INTRO_EXE OUTPUT_DIR
set -u
wineRun=$1
starter=$2
introExe=$3
outDir=$4/console_output
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
rm -rf "$outDir"
mkdir -p "$outDir"
for case in "--help:0:usage: intro" "--bogus:2:unknown option '--bogus'"; do
    option=${case%%:*}
    rest=${case#*:}
    expected=${rest%%:*}
    text=${rest#*:}
    typescript="$outDir/typescript$option"
    timeout 120 script -qfec "'$wineRun' '$starter' '$introExe' $option" "$typescript" </dev/null >/dev/null 2>&1
    status=$?
    [ "$status" = "$expected" ] || fail "intro.exe $option ended with $status, not $expected"
    # Wine's console draws each character between cursor escapes and a space as a cursor step: read it back
    # as text.
    sed -e 's/\x1b\[1C/ /g' -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$typescript" >"$typescript.text"
    grep -aqF -- "$text" "$typescript.text" ||
        fail "intro.exe $option wrote no '$text' on the console: $(tr '\033\r' '~ ' <"$typescript" | tail -c 400)"
done
echo "ok: --help and an unknown option reach the starting console with exit codes 0 and 2"
