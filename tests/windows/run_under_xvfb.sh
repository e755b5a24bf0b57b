#!/bin/sh
# Runs a Windows program under Wine on a private Xvfb, for tests that need a real window and DirectDraw.
# Usage: run_under_xvfb.sh WINE_RUN PROGRAM.exe [ARGUMENT...]
set -u
wineRun=$1
shift
. "$(dirname "$0")/xvfb.sh"
"$wineRun" "$@"
