#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds once (with the whole program cross-built for Windows, its
# tests run under Wine) and runs every test from that build; makes the Debian package and
# checks it; then builds again with the sanitizers and runs the Linux tests under them, and runs
# each fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test

jobs=$(nproc)
# Qt for Windows, built once into a cache outside the checkout, so that the Windows half of
# the tests covers the whole program: the window's tests under Wine and the zip.
windows_qt=$(scripts/windows-qt.sh | tail -n 1)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPENNAROW_WERROR=ON \
  -DPENNAROW_WINDOWS_QT="$windows_qt"
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# The Debian package, made as a user makes it, and checked.
scripts/package.sh
scripts/check-package.sh

# AddressSanitizer and UndefinedBehaviorSanitizer: any finding, a leak included, fails its
# test. The Windows tests and the benchmarks run in the first build only.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-O1 -DPENNAROW_WERROR=ON \
  -DPENNAROW_SANITIZE=ON -DPENNAROW_WINDOWS_TESTS=OFF -DPENNAROW_BENCH=OFF
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:check_initialization_order=1:detect_stack_use_after_return=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

# The fuzz targets, PENNAROW_FUZZ_SECONDS each; a finding is saved in build-fuzz/fuzz/findings.
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPENNAROW_WERROR=ON -DPENNAROW_FUZZ=ON -DPENNAROW_CORE_ONLY=ON -DBUILD_TESTING=OFF
cmake --build build-fuzz -j"$jobs"
ctest --test-dir build-fuzz --output-on-failure -j"$jobs"
awk '/Testing: fuzz\./ { name = $3 }
     /stat::number_of_executed_units:/ { print name ": " $2 " executions, no finding" }' \
  build-fuzz/Testing/Temporary/LastTest.log
