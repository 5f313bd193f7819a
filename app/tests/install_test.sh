#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a fresh folder of our own, as a user would with
# `cmake --install build --prefix ~/.local`, checks what landed where, and starts the
# installed program to see that it runs from there.
# Usage: install_test.sh BUILD_DIR PREFIX
set -euo pipefail
build=$1
prefix=$2
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }

[ -x "$prefix/bin/pennarow" ] || fail "no executable at bin/pennarow"

desktop=$prefix/share/applications/pennarow.desktop
[ -f "$desktop" ] || fail "no share/applications/pennarow.desktop"
for line in '[Desktop Entry]' 'Type=Application' 'Name=Pennarow' 'Exec=pennarow --last %f' \
  'Icon=pennarow' 'Categories=Utility;Game;' 'MimeType=application/x-zq3-track;'; do
  grep -qxF "$line" "$desktop" || fail "pennarow.desktop lacks the line $line"
done

for size in 16 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/pennarow.png
  [ -f "$icon" ] || fail "no icon at hicolor/${size}x${size}"
  # Width and height stand big-endian in bytes 17 to 24 of a PNG's header.
  dims=$(od -An -tu4 --endian=big -j16 -N8 "$icon" | xargs)
  [ "$dims" = "$size $size" ] || fail "hicolor/${size}x${size} icon is $dims"
done

for file in share/mime/packages/pennarow.xml share/man/man1/pennarow.1.gz \
  share/metainfo/io.github.pennarow.Pennarow.metainfo.xml; do
  [ -f "$prefix/$file" ] || fail "no $file"
done

# Started from an unrelated folder, the installed program must come up and keep running
# until it is told to stop.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rc=0
(cd "$work" && QT_QPA_PLATFORM=offscreen timeout 3 "$prefix/bin/pennarow") || rc=$?
[ "$rc" -eq 124 ] || fail "the installed program ended by itself with status $rc"

# The same with a Qt option and a track to open, with a folder, and with two tracks (the window
# opens the first).
printf '#ZQ3INFO|Name|Monza|' >"$work/Monza.dat"
cp "$work/Monza.dat" "$work/Imola.dat"
for paths in "$work/Monza.dat" "$work" "$work/Monza.dat $work/Imola.dat"; do
  rc=0
  # shellcheck disable=SC2086 # the paths hold no blanks: $work is mktemp's
  (cd / && timeout 3 "$prefix/bin/pennarow" -platform offscreen $paths) || rc=$?
  [ "$rc" -eq 124 ] || fail "pennarow $paths ended by itself with status $rc"
done
echo "installed layout and start-up: ok"
