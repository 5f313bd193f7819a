#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# pennarow-cli under a file size limit: the limit fails the write (the program is not killed by
# SIGXFSZ part-way through a block), the message says why, and the track is as it was, whether
# the limit stops the journal or the track.
# Usage: size_limit_test.sh PENNAROW_CLI
set -euo pipefail
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_STATE_HOME=$work/state

fail() { echo "FAIL: $*" >&2; exit 1; }

"$cli" new --field Name=Short --field Author=Ann --size 4000 "$work/a.dat"
# A file shorter than the block, which the write must grow.
head -c 300 "$work/a.dat" > "$work/short.dat"
for limit in 100 3000; do
  for track in a.dat short.dat; do
    cp "$work/$track" "$work/before"
    # The messages go through a pipe, which the limit does not cut short as it would a file.
    set +e
    prlimit --fsize=$limit "$cli" set --field Name="A much longer name" \
      --field Author=Someone "$work/$track" 2>&1 >/dev/null | cat > "$work/err"
    status=${PIPESTATUS[0]}
    set -e
    [ "$status" -eq 1 ] || fail "limit $limit, $track: exit $status, not 1: $(cat "$work/err")"
    grep -q "File too large" "$work/err" || fail "limit $limit, $track: no reason: $(cat "$work/err")"
    cmp -s "$work/before" "$work/$track" || fail "limit $limit, $track: the track changed"
  done
done
echo "size limit: ok"
