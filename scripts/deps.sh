#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages a task needs, skipping those already present.
# Usage: scripts/deps.sh run|test|shot|package|check|windows
set -euo pipefail

# pennarow-cli: CLI11 and nlohmann-json (header-only), help2man for its manual page.
run_pkgs=(cmake g++ make qt6-base-dev libcli11-dev nlohmann-json3-dev help2man)
# scripts/package.sh: CPack's DEB generator finds the dependencies with dpkg-shlibdeps, which
# needs file; dpkg-buildflags gives Debian's build flags; git dates the package.
package_pkgs=("${run_pkgs[@]}" dpkg-dev file git)
# scripts/check-package.sh: the checks of Debian's policy, of desktop entries, of AppStream
# metainfo and of MIME types, and a content sniffer that reads the installed MIME type.
check_pkgs=(lintian desktop-file-utils appstream shared-mime-info libglib2.0-bin)
# The Windows tests: a mingw-w64 cross build run under Wine. The fuzz targets: clang and its
# libFuzzer and sanitizer runtimes. The full-disk test: mke2fs.
test_pkgs=("${run_pkgs[@]}" libgtest-dev googletest libbenchmark-dev
           g++-mingw-w64-x86-64-posix wine64 wine
           clang libclang-rt-14-dev e2fsprogs
           "${package_pkgs[@]}" "${check_pkgs[@]}")
# scripts/windows.sh: Debian's Qt source unpacked and cross-built with the host Qt's tools, the
# program zipped and started under Wine. The test run builds it too.
# Wine's fonts are the Windows dialog fonts the window is tested and shown with. wixl makes
# the installer; msitools reads it back, Python reads the executables' resources and the
# shortcuts, and the installed program's window shows on a virtual display.
windows_pkgs=("${run_pkgs[@]}" dpkg-dev xz-utils ninja-build g++-mingw-w64-x86-64-posix
              wine64 wine fonts-wine unzip wixl msitools)
test_pkgs+=(dpkg-dev xz-utils ninja-build fonts-wine unzip wixl msitools python3 xvfb xauth)
# scripts/screenshot.sh: a virtual X display, a way to click in it, and a way to capture it.
shot_pkgs=("${run_pkgs[@]}" xvfb xauth xdotool x11-apps netpbm)

case "${1:-}" in
  run) pkgs=("${run_pkgs[@]}") ;;
  test) pkgs=("${test_pkgs[@]}") ;;
  shot) pkgs=("${shot_pkgs[@]}") ;;
  package) pkgs=("${package_pkgs[@]}") ;;
  check) pkgs=("${package_pkgs[@]}" "${check_pkgs[@]}") ;;
  windows) pkgs=("${windows_pkgs[@]}") ;;
  *) echo "usage: $0 run|test|shot|package|check|windows" >&2; exit 2 ;;
esac

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
