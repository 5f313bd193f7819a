#!/usr/bin/env bash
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
exec "$root/build-run/app/pennarow" "$@"
