#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up as a person waits for it: whole processes, from their start until the window has
# been painted on the display, of pennarow against a bare Qt program that shows one empty
# window of the same size, taking turns on one virtual X display. Both start in a folder of a
# few track names, as a person's track folder would be, pennarow with its settings file.
# Usage: bench/startup.sh [build folder] [runs]   (defaults: build, 60; needs xvfb-run)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
runs=${2:-60}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
mkdir "$work/tracks"
for name in Bellhaven Coastline "Dunmore Hill" Kestrel Monza; do : >"$work/tracks/$name.dat"; done
# pennarow reads its settings at every start: a file as a previous run leaves it.
mkdir -p "$work/config/pennarow"
printf '[window]\nfolder=@ByteArray(%s)\ntrack=@ByteArray(Monza.dat)\n' "$work/tracks" \
  >"$work/config/pennarow/pennarow.ini"
cd "$work/tracks"
export PENNAROW_EXIT_WHEN_SHOWN=1 XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config
xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" "$build/bench/pennarow_bench_startup" "$runs" \
  "$build/bench/pennarow_bench_bare_window" "$build/app/pennarow"
echo "target: pennarow's median at most 1.25 times the bare window's"
