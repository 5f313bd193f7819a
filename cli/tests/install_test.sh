#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a fresh folder and checks that pennarow-cli and its manual page land
# where a user's PATH and man look, and that the installed program runs.
# Usage: install_test.sh BUILD_DIR PREFIX
set -euo pipefail
build=$1
prefix=$2
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
trap 'rm -rf "$prefix"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

[ -x "$prefix/bin/pennarow-cli" ] || fail "no executable at bin/pennarow-cli"
page=$prefix/share/man/man1/pennarow-cli.1.gz
[ -f "$page" ] || fail "no manual page at share/man/man1/pennarow-cli.1.gz"
gzip -dc "$page" | grep -q '^\.SH EXAMPLES' || fail "the manual page has no EXAMPLES section"
version=$("$prefix/bin/pennarow-cli" --version)
[[ $version == "pennarow-cli "* ]] || fail "--version printed: $version"
echo "pennarow-cli installed: ok"
