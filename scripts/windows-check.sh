#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Tries the Windows zip as a user would, under Wine on a virtual X display: unzips it into an
# empty folder, puts a stand-in Check.exe beside pennarow.exe, starts pennarow.exe in a folder
# of tracks, opens the first track from the keyboard, types a new name, saves with Alt+S, and
# checks the saved file, Check2.bat's five lines and the checker's run through cmd.exe.
# Saves a picture of the window with the track open (docs/window-windows.png, or the file given).
# Usage: scripts/windows-check.sh [picture.png]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$(realpath -m "${1:-docs/window-windows.png}")
scripts/deps.sh shot
scripts/windows.sh
zip=$(ls build-windows/pennarow-*-win64.zip | head -n 1)
# Track files are the same on both systems, so the Linux maker makes them.
cmake -S . -B build-run -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DPENNAROW_BENCH=OFF >/dev/null
cmake --build build-run -j"$(nproc)" --target pennarow-cli >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/pennarow-windows.XXXXXX")
trap 'WINEPREFIX=$work/prefix /usr/lib/wine/wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work/unzipped"
app=$(dirname "$(find "$work/unzipped" -name pennarow.exe)")
# The checker's stand-in from the checker tests: it records where it ran and how it was called.
x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -static -o "$app/Check.exe" \
  checker/tests/stand_in_checker.cpp
made=$work/made
mkdir -p "$made"
scripts/sample-tracks.sh "$root/build-run/cli/pennarow-cli" "$made"

export WINEPREFIX=$work/prefix HOME=$work/home WINEDEBUG=-all LC_ALL=C.UTF-8
# The tracks go on drive C: of the prefix, as they would lie on a Windows machine.
tracks=$WINEPREFIX/drive_c/ZQ3/Tracks
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export PENNAROW_CHECKER_RECORD
PENNAROW_CHECKER_RECORD="Z:${work//\//\\}\\checker-run"
mkdir -p "$HOME"
wine=/usr/lib/wine/wine64

# Under the virtual display: a fresh prefix that has Wine's own fonts (fonts-wine) in its Fonts
# folder, so that the dialog font is Tahoma as on a Wine desktop and not a Linux fallback;
# then the program, driven from the keyboard. The focus starts on txtPath; four Shift+Tabs
# reach File1, Down and Up open its first track, five Tabs reach txtName.
session='
  set -euo pipefail
  wine=$1 app=$2 tracks=$3 out=$4 made=$5
  "$wine" wineboot -i >/dev/null 2>&1
  cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
  mkdir -p "$tracks"
  cp "$made"/* "$tracks/"
  cd "$tracks"
  "$wine" "$app/pennarow.exe" >/dev/null 2>&1 &
  wid=$(timeout 60 xdotool search --sync --onlyvisible --name "^Pennarow\$" | head -n 1)
  sleep 2
  xdotool windowfocus --sync "$wid"
  xdotool key --delay 150 shift+Tab shift+Tab shift+Tab shift+Tab Down Up
  sleep 2
  xwd -silent -id "$wid" | xwdtopnm 2>/dev/null | pnmtopng >"$out"
  xdotool key --delay 150 Tab Tab Tab Tab Tab ctrl+a
  xdotool type --delay 50 "Wine Ring"
  xdotool key alt+s
  sleep 4
  cp "$app/Check2.bat" "$app/../../Check2.bat.seen"
  xdotool key alt+x
  sleep 2
'
xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" \
  bash -c "$session" session "$wine" "$app" "$tracks" "$out" "$made"

fail() { echo "windows-check: $*" >&2; exit 1; }
grep -aq '|Name|Wine Ring|' "$tracks/Bellhaven.dat" || fail "the track was not saved"
[ ! -e "$app/Check2.bat" ] || fail "Exit left Check2.bat"
echo "Check2.bat:"
tr -d '\r' <"$work/Check2.bat.seen" | sed 's/^/  /'
# The copy runs from a save folder of its own in the per-user folder, named by its full path.
seen=$(tr -d '\r' <"$work/Check2.bat.seen")
line() { sed -n "$1p" <<<"$seen"; }
copy=${seen##*del }
[ "$(wc -l <<<"$seen")" = 5 ] && [ "$(line 1)" = 'C:' ] && [ "$(line 2)" = 'cd\' ] &&
  [ "$(line 3)" = 'cd "C:\ZQ3\Tracks"' ] &&
  [ "$(line 4)" = "if not errorlevel 1 $copy Bellhaven.dat" ] &&
  [[ $copy == '"C:\users\'*'\AppData\Local\Pennarow\Check.'*'\$$AA$$.exe"' ]] ||
  fail "Check2.bat does not hold the five lines for the track"
record=$(ls "$work"/checker-run.* 2>/dev/null | head -n 1)
[ -n "$record" ] || fail "the checker did not run"
echo "The checker ran in: $(sed -n 1p "$record")"
echo "with the command line: $(sed -n 2p "$record")"
[ "$(sed -n 1p "$record")" = 'C:\ZQ3\Tracks' ] || fail "the checker ran in the wrong folder"
grep -q 'Bellhaven.dat' <(sed -n 2p "$record") || fail "the checker got the wrong track"
[ "$(sed -n 2p "$record" | sed 's/^"[^"]*" //')" = 'Bellhaven.dat' ] || fail "the checker got the wrong argument text"
[ -z "$(find "$WINEPREFIX/drive_c/users" -name '$$AA$$.exe')" ] || fail "the checker's copy was not deleted"
[ "$(ls "$tracks" | grep -ivc '\.dat$')" = 0 ] || fail "something was written beside the tracks"
echo "Saved $out; the zip's program opened, saved and checked a track under Wine."
