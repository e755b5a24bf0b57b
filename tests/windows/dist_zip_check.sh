#!/bin/sh
# e2e: the Windows download as a user gets it. Unpacked into a folder whose name is outside every old code
# page, with a Wine prefix of its own: intro.exe is a GUI program and xmplay.exe a console one, both carry
# the manifest, the version resource and the icon and import only DLLs Windows ships; intro.exe --record
# (into that folder) and xmplay.exe --wav give Linux's bytes; the README's MinGW line builds the example
# against the shipped library, header and pkg-config file, and it renders xmplay's bytes too.
# Usage: dist_zip_check.sh WINE_RUN OBJDUMP WINDOWS_CC ZIP LINUX_BUILD MANIFEST MODULE OUTPUT_DIR
set -u
wineRun=$1
objdump=$2
windowsCc=$3
zip=$4
linuxBuild=$5
manifest=$6
module=$7
outDir=$8/dist_zip
here=$(dirname "$0")
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
[ -f "$zip" ] || fail "no download at $zip (make windows-dist)"
[ -x "$linuxBuild/app/intro" ] && [ -x "$linuxBuild/tools/xmplay/xmplay" ] ||
    fail "no Linux intro and xmplay in $linuxBuild to compare with (build them first: make build)"
rm -rf "$outDir"
unpacked="$outDir/Größe Ωmega 録音"
mkdir -p "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$zip") || fail "cannot unpack $zip"
folder="$unpacked/tarnwick-windows"
for file in intro.exe xmplay.exe README.txt include/tarnwick/xm.h include/tarnwick/xm_device.h include/tarnwick/xm.hpp \
    bin/tarnwick-xm.dll bin/tarnwick-xm-device.dll lib/libtarnwick-xm.dll.a lib/libtarnwick-xm-device.dll.a \
    lib/libtarnwick-xm.a lib/libtarnwick-xm-device.a lib/tarnwick-xm.def lib/tarnwick-xm-device.def \
    lib/pkgconfig/tarnwick-xm.pc lib/pkgconfig/tarnwick-xm-static.pc lib/pkgconfig/tarnwick-xm-device.pc \
    lib/pkgconfig/tarnwick-xm-device-static.pc examples/xm_render.c examples/xm_game.c; do
    [ -f "$folder/$file" ] || fail "the download has no $file"
done

# The program's subsystem as the PE header says it.
subsystem() {
    "$objdump" -p "$1" | sed -n 's/^Subsystem[[:space:]]*[0-9a-f]*[[:space:]]*//p'
}
[ "$(subsystem "$folder/intro.exe")" = "(Windows GUI)" ] || fail "intro.exe is not a GUI program: $(subsystem "$folder/intro.exe")"
[ "$(subsystem "$folder/xmplay.exe")" = "(Windows CUI)" ] || fail "xmplay.exe is not a console program: $(subsystem "$folder/xmplay.exe")"

# "ADDRESS SIZE" of the first resource of a type (hexadecimal ID as objdump writes it: 000018), or nothing.
resourceOf() {
    "$objdump" -p "$1" | awk -v type="$2" '
        /^The .rsrc Resource Directory section/ { rsrc = 1 }
        rsrc && /^[0-9a-f]+   Entry:/ { inType = ($0 ~ ("Entry: ID: 0x" type ",")) }
        inType && /Leaf: Addr:/ { gsub(",", ""); print $4, $6; exit }'
}
# The bytes of a resource: its address is relative to the image, the .rsrc section says where that is in the file.
resourceBytes() {
    set -- "$1" $(resourceOf "$1" "$2")
    [ $# = 3 ] || return 1
    base=$("$objdump" -p "$1" | awk '/^ImageBase/ { print $2 }')
    set -- "$@" $("$objdump" -h "$1" | awk '$2 == ".rsrc" { print $4, $6 }')
    offset=$(($2 + 0x$base - 0x$4 + 0x$5))
    tail -c +$((offset + 1)) "$1" | head -c $(($3))
}
for program in intro.exe xmplay.exe; do
    resourceBytes "$folder/$program" 000018 >"$outDir/$program.manifest" ||
        fail "$program has no manifest resource"
    cmp -s "$outDir/$program.manifest" "$manifest" || fail "$program's manifest resource is not $manifest"
    [ -n "$(resourceOf "$folder/$program" 00000e)" ] || fail "$program has no icon"
    description=$(strings -el "$folder/$program" | grep -A1 -x FileDescription | tail -n 1)
    echo "$description" | grep -q '^Tarnwick ' || fail "$program's version resource has no file description"
done
sh "$here/binaries_check.sh" "$objdump" "$folder/intro.exe" "$folder/xmplay.exe" || exit 1

# Each .def for MSVC's import library names exactly the public functions its library defines and its DLL
# exports, and the DLLs, like the programs, import only DLLs Windows ships.
nm=${objdump%objdump}nm
for name in tarnwick-xm tarnwick-xm-device; do
    defined=$("$nm" -g --defined-only "$folder/lib/lib$name.a" | awk '$2 == "T" && $3 ~ /^txm[A-Z]/ { print $3 }' | sort -u)
    exported=$("$objdump" -p "$folder/bin/$name.dll" | sed -n 's/^[[:space:]]*\[ *[0-9]*\] \(txm[A-Za-z0-9_]*\)$/\1/p' | sort -u)
    listed=$(sed -n 's/^[[:space:]]*\(txm[A-Za-z0-9_]*\)[[:space:]]*$/\1/p' "$folder/lib/$name.def" | sort -u)
    [ -n "$listed" ] && [ "$defined" = "$listed" ] && [ "$exported" = "$listed" ] ||
        fail "$name.def lists other functions than the library defines or its DLL exports: $(echo "$listed" | tr '\n' ' ')"
done
sh "$here/binaries_check.sh" "$objdump" "$folder/bin/tarnwick-xm.dll" "$folder/bin/tarnwick-xm-device.dll" || exit 1

# A prefix nobody has used: nothing there but what Wine installs.
INTRO_WINE_HOME="$outDir/wine"
export INTRO_WINE_HOME
sh "$here/record_matches_linux.sh" "$wineRun" "$folder/intro.exe" "$linuxBuild/app/intro" "$unpacked" || exit 1

cd "$folder" || fail "cannot enter $folder"
"$linuxBuild/tools/xmplay/xmplay" --wav "$outDir/linux.wav" "$module" >/dev/null 2>&1 || fail "Linux xmplay failed"
"$wineRun" ./xmplay.exe --wav windows.wav "$module" >/dev/null 2>"$outDir/xmplay.stderr" ||
    fail "xmplay.exe --wav failed: $(tail -n 2 "$outDir/xmplay.stderr")"
cmp -s "$outDir/linux.wav" windows.wav || fail "xmplay.exe --wav writes other bytes than Linux's xmplay"

# The README's ways to link the example: the archive named; pkg-config for the archive (whose flags cannot
# carry a path with spaces, so it reads the folder through a link without them); pkg-config for the DLL; and an
# import library made from the shipped .def, as MSVC users make one. Each renders xmplay's bytes.
"$windowsCc" -std=c11 -Wall -Wextra -Werror -I include -o xm_render.exe examples/xm_render.c lib/libtarnwick-xm.a \
    -lstdc++ -pthread -static 2>"$outDir/cc.stderr" ||
    fail "the example does not build against the download: $(tail -n 3 "$outDir/cc.stderr")"
ln -s "$folder" "$outDir/plain"
PKG_CONFIG_PATH="$outDir/plain/lib/pkgconfig" PKG_CONFIG_LIBDIR="$outDir/plain/lib/pkgconfig"
export PKG_CONFIG_PATH PKG_CONFIG_LIBDIR
# shellcheck disable=SC2046
"$windowsCc" -std=c11 -Wall -Wextra -Werror -o "$outDir/xm_render_pc.exe" examples/xm_render.c \
    $(pkg-config --cflags --libs tarnwick-xm-static) -static 2>"$outDir/cc.stderr" ||
    fail "the example does not build through pkg-config: $(tail -n 3 "$outDir/cc.stderr")"
# shellcheck disable=SC2046
"$windowsCc" -std=c11 -Wall -Wextra -Werror -o bin/xm_render_dll.exe examples/xm_render.c \
    $(pkg-config --cflags --libs tarnwick-xm) 2>"$outDir/cc.stderr" ||
    fail "the example does not build against the DLL: $(tail -n 3 "$outDir/cc.stderr")"
"${windowsCc%gcc*}dlltool" -d lib/tarnwick-xm.def -l "$outDir/from_def.lib" ||
    fail "no import library can be made from tarnwick-xm.def"
"$windowsCc" -std=c11 -Wall -Wextra -Werror -I include -o bin/xm_render_def.exe examples/xm_render.c \
    "$outDir/from_def.lib" 2>"$outDir/cc.stderr" ||
    fail "the example does not build against the import library made from the .def: $(tail -n 3 "$outDir/cc.stderr")"
"$linuxBuild/tools/xmplay/xmplay" --wav "$outDir/linux-10.wav" --seconds 10 "$module" >/dev/null 2>&1 ||
    fail "Linux xmplay --seconds 10 failed"
for example in xm_render.exe "$outDir/xm_render_pc.exe" bin/xm_render_dll.exe bin/xm_render_def.exe; do
    rm -f example.wav
    "$wineRun" "$example" "$module" example.wav 10 >/dev/null 2>&1 || fail "$example failed"
    cmp -s "$outDir/linux-10.wav" example.wav || fail "$example writes other bytes than xmplay --wav"
done
sh "$here/binaries_check.sh" "$objdump" xm_render.exe >/dev/null ||
    fail "an example needs a DLL Windows lacks"
"$objdump" -p bin/xm_render_dll.exe | grep -q 'DLL Name: tarnwick-xm.dll' || fail "xm_render_dll.exe does not use tarnwick-xm.dll"
echo "ok: the unpacked download runs in a fresh prefix and matches Linux: $(wc -c <windows.wav) bytes of xmplay.exe --wav, the recording, the example through the archive, pkg-config, the DLL and the .def"
