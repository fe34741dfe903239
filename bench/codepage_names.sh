#!/usr/bin/env bash
# Benchmark, not a test: what the code page translation costs the everyday command. On
# tmpfs, `tavo DIR` to a non-ASCII folder in a home whose 200 folders have non-ASCII names
# (half Latin letters the code page has, half CJK names that get aliases) against the same
# command to an ASCII folder in a home of 200 ASCII names, and that home against an
# identical copy of itself (the spread of the measurement). Interleaved: each round runs the
# three commands once. Prints, for each of the bench runs, the two differences of medians.
# Runs are 5 ms apart (PAUSE_MS), as in bench/directory_listing.sh.
# Usage: bench/codepage_names.sh [path/to/tavo] [RUNS] [ROUNDS]   (default build/tavo 5 300)
set -euo pipefail
here=$(cd -- "$(dirname -- "$0")" && pwd)
tavo=$(realpath "${1:-$here/../build/tavo}")
runs=${2:-5} rounds=${3:-300}
base=/dev/shm
[ -d "$base" ] || base=${TMPDIR:-/tmp}
work=$(mktemp -d "$base/tavo-codepage-bench.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
g++ -std=c++20 -O2 "$here/interleaved.cc" -o "$work/interleaved"
export PAUSE_MS=${PAUSE_MS-5}

history() {  # a full 23-entry history in home $1, entries named by $2 + number
    {
        printf '23 1\r\n'
        for i in $(seq -w 1 23); do printf 'C:\\%s%s\r\n' "$2" "$i"; done
    } >"$1/TAVO.DAT"
}
for home in ascii1 ascii2; do
    mkdir -p "$work/$home"
    for i in $(seq -w 1 200); do mkdir "$work/$home/creme_$i"; done
    history "$work/$home" creme_
done
mkdir -p "$work/other"
for i in $(seq -w 1 100); do mkdir "$work/other/crème_$i" "$work/other/資料_$i"; done
history "$work/other" $'cr\x8Ame_'
echo "| run | non-ASCII home - ASCII home (µs) | ASCII home - identical ASCII home (µs) |"
echo "|---|---|---|"
for run in $(seq 1 "$runs"); do
    mapfile -t medians < <("$work/interleaved" "$rounds" 20 \
        -- "HOME=$work/other" "TAVO_DRIVES=C:=$work/other" LC_ALL=C "$work/other" "$tavo" 'C:\crème_100' \
        -- "HOME=$work/ascii1" "TAVO_DRIVES=C:=$work/ascii1" LC_ALL=C "$work/ascii1" "$tavo" 'C:\creme_100' \
        -- "HOME=$work/ascii2" "TAVO_DRIVES=C:=$work/ascii2" LC_ALL=C "$work/ascii2" "$tavo" 'C:\creme_100')
    printf '%s\n' "${medians[@]}" >>"$work/medians"
    python3 -c "
import sys
other, a1, a2 = map(float, sys.argv[2:])
print(f'| {sys.argv[1]} | {other - a1:+.1f} (medians {other:.0f} / {a1:.0f}) | {a2 - a1:+.1f} (medians {a2:.0f} / {a1:.0f}) |')
" "$run" "${medians[@]}"
done
python3 - "$work/medians" <<'PY'
import statistics, sys
m = [float(x) for x in open(sys.argv[1])]
runs = [m[i:i + 3] for i in range(0, len(m), 3)]
diff = statistics.median(o - a for o, a, _ in runs)
spread = [b - a for _, a, b in runs]
print(f"\nmedian over {len(runs)} runs of the difference: {diff:+.1f} µs; identical ASCII homes: "
      f"{min(spread):+.1f} to {max(spread):+.1f} µs")
PY
