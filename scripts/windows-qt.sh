#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Qt for 64-bit Windows (mingw-w64) from Debian's own qt6-base source package, the same
# version as the host Qt whose moc, rcc and uic the cross build uses, and keeps it in a cache
# outside the checkout. A cache that is complete is reused; the last line printed is its prefix.
#   scripts/windows-qt.sh            build it unless cached
#   PENNAROW_QT_JOBS=N               parallel jobs for the Qt build (default: all cores)
#   PENNAROW_CACHE=DIR               cache folder (default: ~/.cache/pennarow)
#   PENNAROW_DEBIAN_MIRROR=URL       where the source package comes from
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" windows >&2

host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
upstream=${host_version%%+*}
upstream=${upstream#*:}
# The host Qt's CMake packages (moc, rcc, uic and the host's build settings).
host_cmake=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake
compiler=$(x86_64-w64-mingw32-g++-posix -dumpversion)
cache=${PENNAROW_CACHE:-${XDG_CACHE_HOME:-${HOME:-/root}/.cache}/pennarow}
# Static Qt: one executable and one C++ runtime, with no plugin or DLL ever loaded from disk.
prefix=$cache/qt-$upstream-mingw64-gcc$compiler-static
jobs=${PENNAROW_QT_JOBS:-$(nproc)}
mirror=${PENNAROW_DEBIAN_MIRROR:-http://deb.debian.org/debian}

mkdir -p "$cache"
# Two test runs at once build it once: the second waits for the first.
exec 9>"$cache/qt.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi
rm -rf "$prefix"

work=$cache/qt-work
rm -rf "$work"
mkdir -p "$work/apt/lists/partial" "$work/apt/parts" "$work/apt/cache/archives/partial"
# A source list of its own, so nothing of the machine's apt setup is changed or needed.
cat >"$work/apt/parts/qt-source.sources" <<EOF
Types: deb-src
URIs: $mirror
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: ${mirror%/debian}/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
apt_opts=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$work/apt/parts"
          -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache"
          -o "APT::Sandbox::User=root")
echo "Getting the source of qt6-base $host_version" >&2
apt-get "${apt_opts[@]}" -qq update >&2
(cd "$work" && apt-get "${apt_opts[@]}" -qq source "qt6-base=$host_version" >&2)
src=$(find "$work" -maxdepth 1 -type d -name "qt6-base-*" | head -n 1)
[ -n "$src" ] || { echo "No qt6-base source was unpacked in $work" >&2; exit 1; }

# The toolchain file Qt is built with is kept beside it: Qt's own qt.toolchain.cmake names it.
mkdir -p "$prefix"
cp "$root/cmake/mingw-w64-x86_64.cmake" "$prefix/mingw-w64-x86_64.cmake"

echo "Building Qt $upstream for Windows into $prefix ($jobs jobs)" >&2
start=$(date +%s)
# Core, Gui, Widgets and Test; the windows and offscreen platforms and the Vista style. The
# Debian tarball has no wintab, hence no tablet events; Direct2D stays on (the DirectWrite
# font database needs it) but not its 1.1 variant. The offscreen platform needs FreeType.
cmake -S "$src" -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw-w64-x86_64.cmake" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake" \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_SHARED_LIBS=OFF \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
  -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DINPUT_opengl=no -DFEATURE_opengl=OFF \
  -DFEATURE_vulkan=OFF -DFEATURE_icu=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF \
  -DFEATURE_tabletevent=OFF -DFEATURE_direct2d1_1=OFF \
  -DFEATURE_freetype=ON -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
  >"$work/configure.log" 2>&1 || { tail -n 60 "$work/configure.log" >&2; exit 1; }
cmake --build "$work/build" -j"$jobs" >"$work/build.log" 2>&1 ||
  { tail -n 60 "$work/build.log" >&2; exit 1; }
cmake --install "$work/build" >"$work/install.log" 2>&1 ||
  { tail -n 30 "$work/install.log" >&2; exit 1; }
echo "Qt built in $(( $(date +%s) - start )) s" >&2
echo "$host_version" >"$prefix/.complete"
rm -rf "$work"
echo "$prefix"
