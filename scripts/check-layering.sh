#!/usr/bin/env bash
# Fails when a source file includes a folder at or above its own layer, or SDL outside platform/.
# Usage: check-layering.sh [ROOT]   (default: the checkout this script is in)
#
# Layers, lowest first; a folder may include itself and any folder on a lower layer, never one beside it:
#   0 platform, vector   (vector includes nothing outside itself)
#   1 display, music
#   2 effects
#   3 app
#   4 tools
# resources holds data only: nothing includes it. tests, fuzz, bench and examples may include any folder.
# SDL is included inside platform/ and by tests only. tools/xmplay/ takes nothing from music/ but the WAV
# writer: it plays through the public header tarnwick/xm.h.
set -euo pipefail
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
cd "$root"

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git ls-files --cached --others --exclude-standard -- '*.c' '*.cpp' '*.h')
else
  files=$(find . -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) ! -path './build*' | sed 's|^\./||')
fi

# Every include of every file, as "file<TAB>line<TAB>quote<TAB>path": quote is " or <.
echo "$files" | { grep -v '^$' || true; } | while IFS= read -r file; do
  awk -v file="$file" '
    match($0, /^[ \t]*#[ \t]*include[ \t]*["<][^">]+[">]/) {
      text = substr($0, RSTART, RLENGTH)
      sub(/^[ \t]*#[ \t]*include[ \t]*/, "", text)
      quote = substr(text, 1, 1)
      path = substr(text, 2, length(text) - 2)
      printf "%s\t%d\t%s\t%s\n", file, FNR, quote, path
    }' "$file"
done | awk -F '\t' '
  BEGIN {
    rank["platform"] = 0; rank["vector"] = 0
    rank["display"] = 1; rank["music"] = 1
    rank["effects"] = 2
    rank["app"] = 3
    rank["tools"] = 4
    free["tests"] = 1; free["fuzz"] = 1; free["bench"] = 1; free["examples"] = 1
    musicRank["module"] = 0; musicRank["player"] = 1; musicRank["device"] = 2; musicRank["api"] = 3
    musicRank["parts"] = 3
    failures = 0
  }
  # A path relative to the including file, folded to one from the root.
  function fromRoot(file, path,    dir, parts, n, i, out, m) {
    dir = file
    sub(/[^\/]*$/, "", dir)
    n = split(dir path, parts, "/")
    m = 0
    for (i = 1; i <= n; i++) {
      if (parts[i] == "" || parts[i] == ".") continue
      if (parts[i] == "..") { if (m > 0) m--; continue }
      out[++m] = parts[i]
    }
    path = ""
    for (i = 1; i <= m; i++) path = path (i > 1 ? "/" : "") out[i]
    return path
  }
  function fail(message) {
    printf "%s:%s: %s\n", $1, $2, message
    failures++
  }
  {
    file = $1; quote = $3; path = $4
    from = file
    sub(/\/.*/, "", from)
    if (path ~ /^SDL2?[\/_.]/) {
      if (from != "platform" && from != "tests") fail("SDL is included only inside platform/; go through a platform header")
      next
    }
    if (from in free) next
    # The public headers include each other and nothing else.
    if (from == "include") {
      if (quote == "\"" && path !~ /^tarnwick\//) fail("include/ holds the public headers, which include nothing but each other")
      next
    }
    if (quote != "\"") next
    # A quoted include is found beside the file first, else from the root.
    target = (path ~ /^\.\.?\//) ? fromRoot(file, path) : path
    if (index(target, "/") == 0) next
    to = target
    sub(/\/.*/, "", to)
    if (to == from) {
      # Inside music/, the objects build on each other: module < player < device; the C interface and the
      # calls of the intro (parts) sit on top.
      if (from == "music" && split(file, fileParts, "/") > 2 && split(target, targetParts, "/") > 2) {
        low = fileParts[2]; high = targetParts[2]
        if ((low in musicRank) && (high in musicRank) && musicRank[high] > musicRank[low])
          fail("music/" low "/ may not include " target ": music/" high "/ builds on it")
      }
      next
    }
    # xmplay, the first client of the library, reaches the engine through tarnwick/xm.h alone.
    if (file ~ /^tools\/xmplay\// && to == "music" && target != "music/wav_file.h" && target != "music/wav_header.h") {
      fail("tools/xmplay/ reaches the engine through tarnwick/xm.h only, not " target)
      next
    }
    if (!(from in rank)) {
      fail(from "/ is not a code layer and includes nothing")
    } else if (to == "resources") {
      fail("resources/ is data and is not included")
    } else if (!(to in rank)) {
      if (to in free) fail(from "/ may not include " target ": only tests, fuzz, bench and examples use " to "/")
      else next # a system or library header such as <gtest/gtest.h> written with quotes
    } else if (from == "vector") {
      fail("vector/ includes nothing outside itself, not " target)
    } else if (rank[to] >= rank[from]) {
      fail(from "/ may not include " target ": " to "/ is " (rank[to] == rank[from] ? "beside" : "above") " it")
    }
  }
  END {
    if (failures > 0) {
      printf "layering: %d include(s) break the order platform, vector < display, music < effects < app < tools\n", failures
      exit 1
    }
  }'
