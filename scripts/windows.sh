#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Pennarow for 64-bit Windows and packs build-windows/pennarow-<version>-win64.zip: one
# folder with pennarow.exe and pennarow-cli.exe, the licence and the third-party notices, which
# runs on Windows 10 and 11 as it is; and build-windows/pennarow-<version>-win64.msi, the same
# files as a per-user installer (made with wixl from msitools).
# The first run builds Qt for Windows into a cache outside the checkout (scripts/windows-qt.sh);
# later runs reuse it.
set -euo pipefail
cd "$(dirname "$0")/.."
qt=$(scripts/windows-qt.sh | tail -n 1)
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DBUILD_TESTING=OFF -DPENNAROW_BENCH=OFF -DPENNAROW_WERROR=ON
cmake --build build-windows -j"${PENNAROW_JOBS:-$(nproc)}" --target pennarow_zip pennarow_msi
ls -l build-windows/pennarow-*-win64.zip build-windows/pennarow-*-win64.msi
