#!/bin/sh
# e2e: intro.exe --windowed at 150 % display scaling (144 dpi, set in a Wine prefix of its own): the window's
# inside grows to 960 x 720 and shows the whole picture in it, neither offset nor cropped.
# Usage: windowed_scaled.sh WINE_RUN INTRO_EXE OUTPUT_DIR BACKGROUND_BMP
set -u
wineRun=$1
outDir=$3/scaled
rm -rf "$outDir"
mkdir -p "$outDir"
INTRO_WINE_HOME="$outDir/wine"
export INTRO_WINE_HOME
for key in 'HKCU\Control Panel\Desktop' 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
    "$wineRun" reg add "$key" /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1 ||
        { echo "FAIL: cannot set the scaling in $key" >&2; exit 1; }
done
WINEPREFIX="$INTRO_WINE_HOME/prefix" /usr/lib/wine/wineserver -w
INTRO_WINDOWED_SIZE=960x720 sh "$(dirname "$0")/../app/intro_under_xvfb.sh" "$2" "$outDir" windowed "$4"
