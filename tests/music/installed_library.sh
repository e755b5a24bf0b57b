#!/usr/bin/env bash
# The installed libraries as a user meets them: install into a temporary prefix, check what each exports
# and needs, build the examples with cc and pkg-config only, and check that they write xmplay's bytes.
# Usage: installed_library.sh BUILD_DIR SOURCE_DIR XMPLAY "EXTRA_CFLAGS" MODULE...
set -euo pipefail
build=$1 source=$2 xmplay=$3 extra=$4
shift 4
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() {
  echo "$*"
  exit 1
}

cmake --install "$build" --component tarnwick-xm --prefix "$prefix" >/dev/null
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
libdir=$(pkg-config --variable=libdir tarnwick-xm)
for header in xm.h xm_device.h xm.hpp; do
  [ -f "$prefix/include/tarnwick/$header" ] || fail "tarnwick/$header is not installed"
done
for name in tarnwick-xm tarnwick-xm-device; do
  for file in "lib$name.a" "lib$name.so" "lib$name.so.1"; do
    [ -e "$libdir/$file" ] || fail "$file is not installed in $libdir"
  done
  [ "$(pkg-config --modversion "$name")" = "$(pkg-config --modversion "$name-static")" ] ||
    fail "$name.pc and $name-static.pc state different versions"
  # The shared library: its SONAME, and no name but the public txm ones exported.
  readelf -d "$libdir/lib$name.so" | grep -q "Library soname: \[lib$name.so.1\]" || fail "lib$name.so has no SONAME"
  if nm -D --defined-only "$libdir/lib$name.so" | grep -v -E ' [TDBRVW] txm[A-Z]'; then
    fail "lib$name.so exports names besides the public txm ones"
  fi
  # The archive: one object whose only strong global names are the txm ones. Weak ones ("W", "V") are the
  # C++ library's inline functions and templates, which merge with a C++ program's own copies; GNU unique
  # symbols ("u") are its shared statics.
  if nm -g --defined-only "$libdir/lib$name.a" | grep -v -E '^$|:$| [TDBR] txm[A-Z]| [uWV] '; then
    fail "lib$name.a exports names besides the public txm ones"
  fi
  # Nothing of the intro's window, graphics or resources.
  if nm -C "$libdir/lib$name.a" | grep -E 'platform::(findResource|createWindow|Window|GraphicsDevice|loadBitmap)|embeddedResources'; then
    fail "lib$name.a holds code of the intro's window, graphics or resources"
  fi
done
# The core needs the C and C++ runtime and libm alone; the device brings the audio system.
core_needs=$(readelf -d "$libdir/libtarnwick-xm.so" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
for needed in $core_needs; do
  case $needed in
  libstdc++.so.* | libm.so.* | libgcc_s.so.* | libc.so.* | ld-linux*.so.*) ;;
  # A sanitized build's libraries bring the sanitizer's runtime.
  libasan.so.* | libubsan.so.* | libtsan.so.*) [ -n "$extra" ] || fail "libtarnwick-xm.so needs $needed" ;;
  *) fail "libtarnwick-xm.so needs $needed" ;;
  esac
done
readelf -d "$libdir/libtarnwick-xm-device.so" | grep -q 'libSDL2' || fail "libtarnwick-xm-device.so does not use SDL2"
# The versions the header, the run time and the .pc state agree.
header_version=$(sed -n 's/#define TXM_VERSION_\(MAJOR\|MINOR\|PATCH\) //p' "$prefix/include/tarnwick/xm.h" | paste -sd.)
[ "$header_version" = "$(pkg-config --modversion tarnwick-xm)" ] || fail "the header and tarnwick-xm.pc differ on the version"

# The headers stand alone in C11 and in C++, and name nothing of SDL.
if grep -n 'SDL\|platform' "$prefix"/include/tarnwick/*; then
  fail "a public header names SDL or the platform layer"
fi
for header in xm.h xm_device.h; do
  echo "#include <tarnwick/$header>" | cc -std=c11 -Wall -Wextra -pedantic -Werror -fsyntax-only -I"$prefix/include" -x c -
done
echo '#include <tarnwick/xm.hpp>' | c++ -std=c++17 -Wall -Wextra -pedantic -Werror -fsyntax-only -I"$prefix/include" -x c++ -

# shellcheck disable=SC2046,SC2086
build_c() { # OUTPUT SOURCE PACKAGE
  cc -std=c11 -Wall -Wextra -Werror $extra -o "$prefix/$1" "$2" $(pkg-config --cflags --libs "$3") -lm
}
build_c xm_render_shared "$source/examples/xm_render.c" tarnwick-xm
build_c xm_render_static "$source/examples/xm_render.c" tarnwick-xm-static
build_c xm_game "$source/examples/xm_game.c" tarnwick-xm-device
readelf -d "$prefix/xm_render_shared" | grep -q 'libtarnwick-xm.so.1' || fail "the shared example does not use libtarnwick-xm.so.1"
if readelf -d "$prefix/xm_render_static" | grep -q 'tarnwick'; then
  fail "the static example needs a tarnwick library at run time"
fi
# A C++ program on the owning types and the core alone: the device's calls stay unreferenced.
cat >"$prefix/version.cpp" <<'EOF'
#include <cstdio>
#include <string>
#include <tarnwick/xm.hpp>
int main() {
    std::string error;
    tarnwick::xm::Module module = tarnwick::xm::Module::load("/nonexistent.xm", &error);
    std::printf("%u %d\n", txmGetVersion(), module ? 1 : 0);
}
EOF
# Linked with the shared library and with each archive (whose copies of the C++ library's inline code merge with
# the program's own).
export LD_LIBRARY_PATH="$libdir"
expected_version=$(printf '%d' "$(echo "$header_version" | awk -F. '{ print $1 * 65536 + $2 * 256 + $3 }')")
for package in tarnwick-xm tarnwick-xm-static tarnwick-xm-device-static; do
  # shellcheck disable=SC2046,SC2086
  c++ -std=c++17 -Wall -Wextra -Werror $extra -o "$prefix/version" "$prefix/version.cpp" $(pkg-config --cflags --libs "$package") ||
    fail "a C++ program does not link with $package"
  [ "$("$prefix/version")" = "$expected_version 0" ] || fail "txmGetVersion and the header differ ($package)"
done

for module in "$@"; do
  [ -f "$module" ] || continue
  for seconds in 2.5 1000; do
    "$xmplay" --wav "$prefix/xmplay.wav" --seconds "$seconds" "$module" >/dev/null
    for variant in shared static; do
      "$prefix/xm_render_$variant" "$module" "$prefix/example.wav" "$seconds" >/dev/null
      cmp "$prefix/example.wav" "$prefix/xmplay.wav" || fail "xm_render ($variant) and xmplay --wav differ on $module at $seconds s"
    done
    echo "$(basename "$module") $seconds s: $(stat -c %s "$prefix/example.wav") bytes, identical"
  done
done
# The float WAV: IEEE float (format 3) of 32 bits, eight bytes a frame, as many frames as the 16-bit one.
"$prefix/xm_render_shared" --float "$1" "$prefix/float.wav" 2.5 >/dev/null
"$prefix/xm_render_shared" "$1" "$prefix/pcm.wav" 2.5 >/dev/null
[ "$(od -An -tu2 -j20 -N2 "$prefix/float.wav" | tr -d ' ')" = 3 ] || fail "the float WAV is not IEEE float"
[ "$(od -An -tu2 -j34 -N2 "$prefix/float.wav" | tr -d ' ')" = 32 ] || fail "the float WAV is not 32-bit"
[ $(( $(stat -c %s "$prefix/float.wav") - 44 )) = $(( 2 * ($(stat -c %s "$prefix/pcm.wav") - 44) )) ] ||
  fail "the float WAV does not hold as many frames as the 16-bit one"
# The game example on a silent device: the music and the jingle over it, and the music's place at the end.
game_output=$("$prefix/xm_game" "$1" "$1" --silent)
echo "$game_output"
echo "$game_output" | grep -q '^jingle 2: playing over the music$' || fail "xm_game did not play its jingle twice"
echo "$game_output" | grep -q '^note: instrument 1 over the music$' || fail "xm_game played no note over the music"
echo "$game_output" | grep -q '^music: order [0-9]*, row [0-9]* at [0-9.]* s$' || fail "xm_game did not report the music's place"
