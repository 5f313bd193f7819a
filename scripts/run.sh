#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run
cmake -S . -B build-run -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DPENNAROW_BENCH=OFF
cmake --build build-run -j"$(nproc)"
if [ -x build-run/app/pennarow ]; then
  exec build-run/app/pennarow "$@"
fi
echo "Built the libraries; the window is not part of this build yet."
