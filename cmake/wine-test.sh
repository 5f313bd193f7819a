#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs Windows test programs under Wine in a throw-away prefix.
#   wine-test.sh DIR setup            make a fresh prefix in DIR and start Wine's server
#   wine-test.sh DIR run PROGRAM ...  run one GoogleTest program; fails unless all its tests pass
#   wine-test.sh DIR qtest PROGRAM    run one QtTest program on the offscreen platform; fails
#                                     unless none of its tests fails (a skip gives its reason)
#   wine-test.sh DIR zip ZIP          unzip the program into a folder of its own and start it
#                                     there alone: it must print its version
#   wine-test.sh DIR resources EXE    read the icon, version and manifest back out of EXE
#   wine-test.sh DIR msi MSI          install, start, upgrade and uninstall the installer
#   wine-test.sh DIR stop             stop the server and remove the prefix
set -uo pipefail

dir=$1
action=$2
shift 2

wine=${PENNAROW_WINE64:-/usr/lib/wine/wine64}
wineserver=${PENNAROW_WINESERVER:-/usr/lib/wine/wineserver}

export WINEPREFIX=$dir/prefix
# A home of its own: works when HOME is unset (CI as root) and keeps Wine's links to the user's
# folders away from the real home.
export HOME=$dir/home
export WINEDEBUG=-all
# Wine turns Windows file names into the Unix locale's encoding; under the C locale (CI starts
# with no LANG) a name outside ASCII has no Unix form at all. A fixed UTF-8 locale also keeps
# Wine's ANSI code page the same whatever the caller's locale is.
export LC_ALL=C.UTF-8
# Console programs only: no display, no Mono or Gecko installs, no desktop menu entries.
export DISPLAY=
unset WAYLAND_DISPLAY
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# The offscreen platform takes its fonts from one folder and falls back on whichever it finds
# first; this one holds only Tahoma, the dialog font of Wine's Windows (fonts-wine).
fonts=$dir/fonts

# The Windows name of a Unix path, through the drive Z: that a fresh prefix maps to /.
windows_path() {
    printf 'Z:%s' "${1//\//\\}"
}

# Wine's server and its helper programs outlive the program they start for; with their
# output in a file of ours they never hold ctest's pipe open.
start_server() {
    "$wineserver" -p 30 </dev/null >>"$dir/wineserver.log" 2>&1 || true
}

# Wine's helper programs keep its server running until it is told to stop. Should `stop` never
# run (an interrupted ctest), this stops it after the longest a run may take.
start_watchdog() {
    setsid bash -c 'sleep 1800; "$0" -k' "$wineserver" </dev/null >/dev/null 2>&1 &
    echo $! >"$dir/watchdog.pid"
}
stop_watchdog() {
    if [ -f "$dir/watchdog.pid" ]; then
        kill -- "-$(cat "$dir/watchdog.pid")" 2>/dev/null || true
        rm -f "$dir/watchdog.pid"
    fi
}

case $action in
setup)
    stop_watchdog
    "$wineserver" -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX" "$HOME" "$dir/drive-y"
    mkdir -p "$WINEPREFIX" "$HOME"
    start_server
    start_watchdog
    if ! "$wine" wineboot -i </dev/null >"$dir/wineboot.log" 2>&1; then
        echo "Wine could not create its prefix in $WINEPREFIX:"
        cat "$dir/wineboot.log"
        exit 1
    fi
    # A label on drive C:, as Windows drives have, and a spare drive Y: on a folder of its
    # own, for a program in a drive root. Wine reads drives and labels when its server starts.
    printf 'SYSTEM\n' >"$WINEPREFIX/drive_c/.windows-label"
    mkdir -p "$dir/drive-y"
    ln -sfn "$dir/drive-y" "$WINEPREFIX/dosdevices/y:"
    "$wineserver" -k >/dev/null 2>&1 || true
    "$wineserver" -w >/dev/null 2>&1 || true
    start_server
    mkdir -p "$fonts"
    ln -sf /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf "$fonts/"
    echo "Wine prefix ready in $WINEPREFIX"
    ;;
run)
    program=$1
    shift
    start_server
    out=$(mktemp "$dir/run.XXXXXX")
    "$wine" "$program" "$@" </dev/null >"$out" 2>&1
    rc=$?
    tr -d '\r' <"$out"
    # A program Wine could not start prints no summary, whatever code it exits with.
    if ! grep -Eq '^\[  PASSED  \] [1-9][0-9]* tests?\.' "$out"; then
        [ $rc -ne 0 ] || rc=1
        echo "No passing GoogleTest summary from $program (exit code $rc)."
    fi
    rm -f "$out"
    exit $rc
    ;;
qtest)
    program=$1
    start_server
    out=$(mktemp "$dir/qtest.XXXXXX")
    # Variables named QT_* reach a Windows program only as WINEQT_*. QtTest writes nothing to a
    # stdout that is a Unix file, so its log goes to a file.
    run_qtest() {
        PENNAROW_WINE_LABELS=1 WINEQT_QPA_PLATFORM=offscreen \
            WINEQT_QPA_FONTDIR="$(windows_path "$fonts")" \
            "$wine" "$program" -o "$(windows_path "$out"),txt" </dev/null >"$out.wine" 2>&1
    }
    run_qtest
    rc=$?
    # Seen once on a loaded machine: Wine gave up before the program began, silently. A run
    # that never began its log is tried once more, and says so.
    if [ ! -s "$out" ]; then
        echo "$program left no log (exit code $rc); starting it again."
        start_server
        run_qtest
        rc=$?
    fi
    tr -d '\r' <"$out"
    totals=$(grep -E '^Totals: [0-9]+ passed, [0-9]+ failed' "$out" | tail -n 1)
    if [ -z "$totals" ]; then
        [ $rc -ne 0 ] || rc=1
        cat "$out.wine"
        echo "No QtTest totals from $program (exit code $rc)."
    elif ! grep -q ' 0 failed' <<<"$totals"; then
        [ $rc -ne 0 ] || rc=1
    fi
    rm -f "$out" "$out.wine"
    exit $rc
    ;;
zip)
    zip=$1
    start_server
    folder=$dir/unzipped
    rm -rf "$folder"
    mkdir -p "$folder"
    unzip -q "$zip" -d "$folder" || exit 1
    program=$(find "$folder" -name pennarow.exe | head -n 1)
    expected="Pennarow $(basename "$zip" | sed -E 's/^pennarow-(.*)-win64\.zip$/\1/')"
    # A window program prints --version in a message box unless its output is redirected, as
    # the starter beside the zip does; a missing DLL stops it before it prints anything.
    "$wine" "$(dirname "$zip")/output_to_file.exe" "$(windows_path "$folder/version.txt")" \
        "$(windows_path "$program")" --version </dev/null >"$dir/zip.log" 2>&1
    got=$(tr -d '\r' <"$folder/version.txt" 2>/dev/null)
    echo "Unzipped: $(cd "$folder" && find . -type f ! -name version.txt | sort | tr '\n' ' ')"
    echo "pennarow.exe --version: ${got:-nothing}"
    if [ "$got" != "$expected" ]; then
        cat "$dir/zip.log"
        echo "Expected \"$expected\"."
        exit 1
    fi
    ;;
msi)
    exec bash "$(dirname "$0")/../app/tests/msi_test.sh" "$1"
    ;;
resources)
    # Read from the file as the loader and Explorer read it; Wine is not needed for that.
    exec "${PENNAROW_PYTHON:-python3}" "$(dirname "$0")/../app/tests/resources_test.py" "$1"
    ;;
stop)
    stop_watchdog
    "$wineserver" -k >/dev/null 2>&1 || true
    "$wineserver" -w >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX" "$HOME" "$fonts" "$dir/drive-y" "$dir/unzipped"
    ;;
*)
    echo "usage: $0 DIR setup|run PROGRAM [ARGS...]|stop" >&2
    exit 2
    ;;
esac
