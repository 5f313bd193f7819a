#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds the program and starts it in the folder this script was
# started from, so the lists open on that folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# The build runs in a subshell, so this shell stays in the caller's folder.
(
  cd "$root"
  scripts/deps.sh run
  cmake -S . -B build-run -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DPENNAROW_BENCH=OFF
  cmake --build build-run -j"$(nproc)"
)
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  echo "Built $root/build-run/app/pennarow, but there is no display to show its window on." >&2
  echo "Run this in a desktop session, or on a virtual display (package xvfb): xvfb-run -a $0" >&2
  exit 1
fi
exec "$root/build-run/app/pennarow" "$@"
