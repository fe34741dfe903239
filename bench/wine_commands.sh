#!/usr/bin/env bash
# tavo.exe under Wine against the floor, an empty Windows program built the same way
# (win_floor.exe), both started by wine64 in one prefix with a running wineserver: `tavo
# DIR` (a change recorded in a 23-entry history on C:) and the empty program, run in turn
# round after round by bench/interleaved.cc. Prints the medians and the ratio.
# Usage: bench/wine_commands.sh [BUILD_DIR] [ROUNDS]   (default: build, 100 rounds)
set -eu
build=${1:-build}
rounds=${2:-100}
build=$(cd "$build" && pwd)
wine=/usr/lib/wine/wine64
prefix=$(mktemp -d)
export WINEPREFIX=$prefix/wine WINEDEBUG=-all
trap '/usr/lib/wine/wineserver -k 2>/dev/null; rm -rf "$prefix"' EXIT
"$wine" cmd /c exit 0 > /dev/null 2>&1
/usr/lib/wine/wineserver -p || true  # already running: it stays
c=$WINEPREFIX/drive_c
mkdir -p "$c/WORK/ALPHA" "$c/WORK/BETA"
{
    printf '23 1\r\n'
    for i in $(seq 1 23); do printf 'C:\\OLD\\DIR%02d\r\n' "$i"; done
} > "$c/TAVO.DAT"
ls -l "$build/windows/tavo.exe" "$build/windows/win_floor.exe" | awk '{print $5, $NF}'
g++ -std=c++20 -O2 "$(dirname "$0")/interleaved.cc" -o "$prefix/interleaved"
"$prefix/interleaved" "$rounds" 10 \
    -- "$c/WORK" "$wine" "$build/windows/win_floor.exe" \
    -- "$c/WORK" "$wine" "$build/windows/tavo.exe" 'C:\WORK\ALPHA' |
    awk '{ print $1 }' > "$prefix/medians"
floor=$(sed -n 1p "$prefix/medians")
tavo=$(sed -n 2p "$prefix/medians")
echo "empty program under Wine: $floor µs (median)"
echo "tavo DIR under Wine:      $tavo µs (median)"
awk -v f="$floor" -v t="$tavo" 'BEGIN { printf "ratio: %.2f\n", t / f }'
