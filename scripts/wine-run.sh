#!/bin/sh
# Runs a Windows program under Wine in a private prefix and home, without the Mono and Gecko installers
# a new prefix offers and without Wine's debug chatter; the prefix is made on first use.
set -eu
: "${INTRO_WINE_HOME:=${TMPDIR:-/tmp}/intro-wine-$(id -u)}"
# A test may give the programs a home of its own (its .asoundrc); the prefix stays shared.
export HOME="${INTRO_HOME:-${INTRO_WINE_HOME}}"
export WINEPREFIX="${INTRO_WINE_HOME}/prefix"
export WINEDLLOVERRIDES="mscoree=;mshtml="
export WINEDEBUG="${WINEDEBUG:--all}"
wine=/usr/lib/wine/wine64
if [ ! -f "${WINEPREFIX}/system.reg" ]; then
  mkdir -p "${INTRO_WINE_HOME}"
  # Two tests starting at once must not both build the prefix.
  (
    flock 9
    [ -f "${WINEPREFIX}/system.reg" ] || { "$wine" wineboot -i >/dev/null 2>&1; /usr/lib/wine/wineserver -w; }
  ) 9>"${INTRO_WINE_HOME}/.lock"
fi
exec "$wine" "$@"
