#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Pennarow, starts it on a virtual X display in a folder of a few made-up tracks, clicks
# the first track and saves a picture of the window as docs/window.png.
# Usage: scripts/screenshot.sh [output.png]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$(realpath -m "${1:-docs/window.png}")
scripts/deps.sh shot
cmake -S . -B build-run -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DPENNAROW_BENCH=OFF
cmake --build build-run -j"$(nproc)" --target pennarow pennarow-cli

# A short, plain folder name, since the folder list shows every folder above the tracks.
base=${TMPDIR:-/tmp}/ZQ3
if ! mkdir "$base" 2>/dev/null; then
  echo "$base exists already; move it away and run again." >&2
  exit 1
fi
trap 'rm -rf "$base"' EXIT
tracks=$base/Tracks
mkdir -p "$tracks/Classic" "$tracks/Rally" "$base/.runtime"
chmod 700 "$base/.runtime"
scripts/sample-tracks.sh "$root/build-run/cli/pennarow-cli" "$tracks"

# Under the virtual display: wait for the window, click the first file in the file list (it
# sits at the window's top left), let the boxes fill, then capture the window alone. A script
# text rather than a function, since xvfb-run's shell drops exported functions.
shoot='
  set -euo pipefail
  cd "$1"
  "$2" &
  app=$!
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name "^Pennarow\$" | head -n 1)
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  xdotool mousemove $((X + 30)) $((Y + 10)) click 1
  xdotool mousemove $((X + WIDTH + 50)) $((Y + HEIGHT + 50))
  sleep 1
  xwd -silent -id "$wid" | xwdtopnm 2>/dev/null | pnmtopng >"$3"
  kill "$app"
'
XDG_RUNTIME_DIR=$base/.runtime xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" \
  bash -c "$shoot" shoot "$tracks" "$root/build-run/app/pennarow" "$out"
echo "Saved $out"
