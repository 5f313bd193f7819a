#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the package scripts/package.sh made: what it holds, its control fields, lintian, the
# desktop entry, the AppStream metainfo, the MIME type (compiled, and asked for the type of a
# track and of other files) and that the packaged program starts with a track argument.
# Usage: scripts/check-package.sh [build-package/pennarow_<version>_amd64.deb]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh check

fail() { echo "FAIL: $*" >&2; exit 1; }
version=$(sed -n 's/^project(Pennarow VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=${1:-build-package/pennarow_${version}_amd64.deb}
[ -f "$deb" ] || fail "no package at $deb; run scripts/package.sh first"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree
dpkg-deb -x "$deb" "$tree"

# What the package holds.
listing=$(dpkg-deb --contents "$deb" | awk '{ print $6 }')
expected=(./usr/bin/pennarow ./usr/share/man/man1/pennarow.1.gz
  ./usr/share/applications/pennarow.desktop ./usr/share/mime/packages/pennarow.xml
  ./usr/share/metainfo/io.github.pennarow.Pennarow.metainfo.xml
  ./usr/share/doc/pennarow/copyright ./usr/share/doc/pennarow/changelog.gz)
for size in 16 32 48 64 128 256; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/pennarow.png")
done
for file in "${expected[@]}"; do
  grep -qxF "$file" <<<"$listing" || fail "the package lacks $file"
done
# The command-line program and its man page, in the builds that have it.
if [ -f build-package/cli/cmake_install.cmake ]; then
  grep -qxF ./usr/bin/pennarow-cli <<<"$listing" || fail "the package lacks pennarow-cli"
  grep -qE '^\./usr/share/man/man1/pennarow-cli\.1(\.gz)?$' <<<"$listing" ||
    fail "the package lacks pennarow-cli's man page"
  grep -qF "$version" <<<"$("$tree/usr/bin/pennarow-cli" --version)" ||
    fail "pennarow-cli --version does not say $version"
fi
if grep -v -e '/$' -e '^\./usr/bin/' -e '^\./usr/share/' <<<"$listing"; then
  fail "the package holds files outside /usr/bin and /usr/share (above)"
fi

# One version everywhere; dependencies on Debian's own Qt packages.
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
[ "$(QT_QPA_PLATFORM=offscreen "$tree/usr/bin/pennarow" --version)" = "Pennarow $version" ] ||
  fail "pennarow --version does not say $version"
grep -qF "<release version=\"$version\"" "$tree"/usr/share/metainfo/*.metainfo.xml ||
  fail "the metainfo's release is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libqt6core6 libqt6gui6 libqt6widgets6; do
  grep -qE "(^|, )$lib( |,|$)" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

# Debian's policy: no errors. Warnings and notes are shown.
lint_rc=0
lint=$(lintian --fail-on error --tag-display-limit 0 -I "$deb" 2>&1) || lint_rc=$?
grep -v 'root privileges' <<<"$lint" || true
[ "$lint_rc" -eq 0 ] || fail "lintian found errors"

desktop-file-validate "$tree/usr/share/applications/pennarow.desktop"
grep -qxF 'Exec=pennarow --last %f' "$tree/usr/share/applications/pennarow.desktop" ||
  fail "the desktop entry does not pass a file"
grep -qxF 'MimeType=application/x-zq3-track;' "$tree/usr/share/applications/pennarow.desktop" ||
  fail "the desktop entry does not name the track type"
appstreamcli validate --no-net "$tree"/usr/share/metainfo/*.metainfo.xml
appstreamcli validate-tree --no-net "$tree"

# The MIME type compiles without a complaint, and a content sniffer that reads it tells a
# track in any letter case from other .dat files.
mime=$work/share/mime
mkdir -p "$mime/packages"
cp "$tree/usr/share/mime/packages/pennarow.xml" "$mime/packages/"
complaints=$(XDG_DATA_HOME=$work/no-home XDG_DATA_DIRS=$work/share:/usr/share \
  update-mime-database "$mime" 2>&1 >/dev/null)
[ -z "$complaints" ] || fail "update-mime-database: $complaints"
grep -q 'application/x-zq3-track' "$mime/magic" || fail "the track type has no magic"

files=$work/files
mkdir -p "$files"
block='Name|Monza|Country|Italy|'
printf '#ZQ3INFO|%s' "$block" >"$files/upper.dat"
printf '#zq3info|name|Monza|' >"$files/lower.dat"
printf '#Zq3InFo|NaMe|Monza|' >"$files/mixed.DAT"
printf '#ZQ3INFO|%s' "$block" >"$files/named otherwise.trk"
printf 'SIMPLE  =  T / some other program data file\n' >"$files/other.dat"
head -c 4000 /dev/zero >"$files/zeros.dat"
printf '#ZQ3INFO|Nam|' >"$files/almost.dat"
type_of() {
  XDG_DATA_HOME=$work/no-home XDG_DATA_DIRS=$work/share:/usr/share \
    gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'
}
for f in upper.dat lower.dat mixed.DAT "named otherwise.trk"; do
  [ "$(type_of "$files/$f")" = application/x-zq3-track ] || fail "$f is not a ZQ3 track"
done
for f in other.dat zeros.dat almost.dat; do
  [ "$(type_of "$files/$f")" != application/x-zq3-track ] || fail "$f is taken for a ZQ3 track"
done

# The packaged program comes up on a track given as its argument, with a Qt option before it,
# and keeps running until it is stopped.
rc=0
(cd "$work" && timeout 3 "$tree/usr/bin/pennarow" -platform offscreen "$files/upper.dat") || rc=$?
[ "$rc" -eq 124 ] || fail "pennarow with a track argument ended by itself with status $rc"
echo "package $deb: ok"
