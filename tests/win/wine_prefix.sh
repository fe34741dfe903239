#!/usr/bin/env bash
# The fixture of the Wine tests: makes a Wine prefix of their own in the build tree, once
# per test run (the first start in a new prefix takes several seconds), or with "stop"
# ends its wineserver. Usage: wine_prefix.sh PREFIX [stop]. Skipped (77) without wine64.
set -u
prefix=$1
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || { echo "wine64 is not installed: skipped"; exit 77; }
export WINEPREFIX=$prefix WINEDEBUG=-all
if [ "${2:-}" = stop ]; then
    timeout 30 /usr/lib/wine/wineserver -k 2> /dev/null
    exit 0
fi
# A wineserver left from an earlier run that was stopped before its end.
timeout 30 /usr/lib/wine/wineserver -k 2> /dev/null
timeout 30 /usr/lib/wine/wineserver -w 2> /dev/null
rm -rf "$prefix"
mkdir -p "$(dirname "$prefix")"
timeout 120 "$wine" cmd /c exit 0 > /dev/null 2>&1
if [ ! -d "$prefix/drive_c/windows" ]; then
    echo "FAIL: wine64 did not make the prefix $prefix"
    exit 1
fi
echo "Wine prefix made in $prefix"
