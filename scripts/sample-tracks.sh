#!/usr/bin/env bash
# Makes the made-up tracks that the screenshots show, with the track maker given.
# Usage: scripts/sample-tracks.sh MAKER FOLDER
set -euo pipefail
maker=$1
folder=$2
make_track() { "$maker" "$folder/$1" "${@:2}"; }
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
