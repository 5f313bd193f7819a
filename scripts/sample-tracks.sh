#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the made-up tracks that the screenshots show, with the pennarow-cli given.
# Usage: scripts/sample-tracks.sh PENNAROW-CLI FOLDER
set -euo pipefail
cli=$1
folder=$2
# Each track: a block with the given fields and some bytes after it for the racing data.
make_track() {
  local file=$folder/$1 fields=()
  shift
  for f in "$@"; do fields+=(--field "$f"); done
  "$cli" new --size 6048 "${fields[@]}" "$file"
}
make_track "Bellhaven.dat" Name="Bellhaven Ring" Country="Scotland" Author="R. Quarry" \
  Year=1997 Event="F1" Laps=58 Slot=3 Tyre=24576 LengthMeters=4381 \
  LapRecord="1:22.417" LapRecordQualify="1:20.906" \
  Desc="Fast sweepers along the loch, a tight hairpin before the pits."
make_track "Coastline.dat" Name="Coastline Park" Country="Portugal" Author="M. Serra" \
  Year=1999 Event="Cart" Laps=72 Slot=5 Tyre=30000 LengthMeters=2950
make_track "Dunmore Hill.dat" Name="Dunmore Hill" Country="Ireland" Author="K. Walsh" \
  Year=2001 Event="F3" Laps=40 Slot=11 Tyre=18000 LengthMeters=3608 LapRecord="1:31.002"
make_track "Kestrel.DAT" Name="Kestrel Raceway" Country="Canada" Author="J. Tremblay" \
  Year=1998 Event="F1" Laps=69 Slot=7 Tyre=20480 LengthMeters=4421
