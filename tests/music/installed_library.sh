#!/usr/bin/env bash
# The installed library as a user meets it: install into a temporary prefix, build the example with
# cc and pkg-config only, and check that it writes the same bytes as xmplay --wav.
# Usage: installed_library.sh BUILD_DIR SOURCE_DIR XMPLAY "EXTRA_CFLAGS" MODULE...
set -euo pipefail
build=$1 source=$2 xmplay=$3 extra=$4
shift 4
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --component tarnwick-xm --prefix "$prefix" >/dev/null
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
libdir=$(pkg-config --variable=libdir tarnwick-xm)
archive="$libdir/libtarnwick-xm.a"
[ -f "$prefix/include/tarnwick/xm.h" ] || { echo "the header is not installed"; exit 1; }
[ -f "$archive" ] || { echo "the library is not installed in $libdir"; exit 1; }

# The engine and its output only: no window, graphics, bitmaps or program resources.
if nm -C --defined-only "$archive" | grep -E 'platform::(findResource|createWindow|Window|GraphicsDevice|loadBitmap)|embeddedResources|resourceOpen'; then
  echo "the library holds code of the intro's window, graphics or resources"
  exit 1
fi
# Only the public names are global: the engine's own cannot clash with a program's (GNU unique
# symbols, "u", are the C++ library's own shared statics).
if nm -g --defined-only "$archive" | grep -v -E '^$|:$| [TDBR] txm[A-Z]| u '; then
  echo "the library exports names besides the public txm ones"
  exit 1
fi
# The public header stands alone in C11 and in C++, and names nothing of SDL.
if grep -n 'SDL\|platform' "$prefix/include/tarnwick/xm.h"; then
  echo "the public header names SDL or the platform layer"
  exit 1
fi
echo '#include <tarnwick/xm.h>' | cc -std=c11 -Wall -Wextra -pedantic -Werror -fsyntax-only -I"$prefix/include" -x c -
echo '#include <tarnwick/xm.h>' | c++ -std=c++17 -Wall -Wextra -pedantic -Werror -fsyntax-only -I"$prefix/include" -x c++ -

# shellcheck disable=SC2046,SC2086
cc -std=c11 -Wall -Wextra -Werror $extra -o "$prefix/xm_render" "$source/examples/xm_render.c" \
  $(pkg-config --cflags --libs --static tarnwick-xm)

for module in "$@"; do
  [ -f "$module" ] || continue
  for seconds in 2.5 1000; do
    "$prefix/xm_render" "$module" "$prefix/example.wav" "$seconds" >/dev/null
    "$xmplay" --wav "$prefix/xmplay.wav" --seconds "$seconds" "$module" >/dev/null
    if ! cmp "$prefix/example.wav" "$prefix/xmplay.wav"; then
      echo "xm_render and xmplay --wav differ on $module at $seconds s"
      exit 1
    fi
    echo "$(basename "$module") $seconds s: $(stat -c %s "$prefix/example.wav") bytes, identical"
  done
done
