#!/usr/bin/env bash
# Benchmark, not a test: what the size of C:\ costs `tavo DIR`. On tmpfs, `tavo C:\D01`
# (upper-cased by the program, so the look-up needs the listing of C:\) with a C:\ of 30
# entries against one of 1,000, interleaved (each round runs both once), in several bench
# runs; the listings each run takes (from strace); and the cost of one listing of each size,
# in-process (build/bench/bench_directory_view). Runs are 5 ms apart (PAUSE_MS), as a user's
# commands are: a listing in the same clock tick as the directory's last change (the
# previous run's rewrite, 1 ms earlier when runs follow each other at once) is not trusted
# past the lock, so back to back each run lists C:\ twice; PAUSE_MS=0 shows that case.
# The same rounds run the machine's floor (a static `int main(){}`), and each tavo DIR is
# also given against it; with BASELINE=path/to/another/tavo that program runs in the same
# rounds too (before and after a change, say), with its own columns.
# Usage: [BASELINE=tavo] bench/directory_listing.sh [BUILD_DIR] [RUNS] [ROUNDS]
#        (default build 5 300)
set -euo pipefail
here=$(cd -- "$(dirname -- "$0")" && pwd)
build=$(realpath "${1:-$here/../build}")
runs=${2:-5} rounds=${3:-300}
tavo=$build/tavo
base=/dev/shm
[ -d "$base" ] || base=${TMPDIR:-/tmp}
work=$(mktemp -d "$base/tavo-listing-bench.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
g++ -std=c++20 -O2 "$here/interleaved.cc" -o "$work/interleaved"
# The listing's own cost, measured the same way: a static program that lists a directory
# once (opendir, readdir to the end) in a root of each size.
cat >"$work/list_once.c" <<'C'
#include <dirent.h>
int main(int argc, char** argv)
{
    DIR* d = opendir(argc > 1 ? argv[1] : ".");
    while (d && readdir(d))
        ;
    return 0;
}
C
gcc -O2 -static "$work/list_once.c" -o "$work/list_once"
printf 'int main() { return 0; }\n' >"$work/floor.c"
gcc -O2 -static "$work/floor.c" -o "$work/floor"
baseline=${BASELINE:+$(realpath "$BASELINE")}

for size in 30 1000; do
    home=$work/c$size
    mkdir -p "$home"
    for i in $(seq -w 1 "$size"); do mkdir "$home/d$i"; done
    {
        printf '23 1\r\n'
        for i in $(seq -w 1 23); do printf 'C:\\D%s\r\n' "$i"; done
    } >"$home/TAVO.DAT"
done
# Directories with 1,000 entries named d0001...: the 30-entry root has d01..d30.
mv "$work/c1000/d0001" "$work/c1000/d01"

export PAUSE_MS=${PAUSE_MS-5}
if command -v strace >/dev/null; then
    for size in 30 1000; do
        home=$work/c$size
        sleep 0.01
        # opendir opens with O_NONBLOCK; the lock's open of the directory does not.
        calls=$(cd "$home" && HOME=$home TAVO_DRIVES="C:=$home" strace -f -e trace=openat \
            "$tavo" 'C:\D01' 2>&1 >/dev/null | grep -c "O_NONBLOCK.*O_DIRECTORY.*= [0-9]" || true)
        echo "C:\\ of $size entries: $calls directory listing(s) in one run"
    done
    echo
fi

# One command of the interleaved runs: tavo DIR with C:\ in the given folder.
change() { echo -- "HOME=$2" "TAVO_DRIVES=C:=$2" "$2" "$1" 'C:\D01'; }
header="| run | tavo DIR, C:\\ of 30 (µs) | of 1,000 (µs) | difference (µs) | × static floor (30; 1,000) |"
rule="|---|---|---|---|---|"
if [ -n "$baseline" ]; then
    header+=" BASELINE, of 30 (µs) | of 1,000 (µs) | difference (µs) | × static floor (30; 1,000) |"
    rule+="---|---|---|---|"
fi
echo "$header one listing: of 30 (µs) | of 1,000 (µs) | difference (µs) | static floor (µs) |"
echo "$rule---|---|---|---|"
for run in $(seq 1 "$runs"); do
    # shellcheck disable=SC2046  # the words of each command
    mapfile -t m < <("$work/interleaved" "$rounds" 20 \
        $(change "$tavo" "$work/c30") $(change "$tavo" "$work/c1000") \
        ${baseline:+$(change "$baseline" "$work/c30") $(change "$baseline" "$work/c1000")} \
        -- "$work/c30" "$work/list_once" -- "$work/c1000" "$work/list_once" \
        -- "$work/c30" "$work/floor")
    python3 -c "
import sys
m = list(map(float, sys.argv[2:]))
floor = m[-1]
cells = []
for a, b in zip(m[:-3:2], m[1:-3:2]):
    cells += [f'{a:.0f}', f'{b:.0f}', f'{b - a:+.0f}', f'{a / floor:.2f}; {b / floor:.2f}']
la, lb = m[-3], m[-2]
cells += [f'{la:.0f}', f'{lb:.0f}', f'{lb - la:+.0f}', f'{floor:.0f}']
print('| ' + sys.argv[1] + ' | ' + ' | '.join(cells) + ' |')" "$run" "${m[@]}"
done
echo
TMPDIR=$base "$build/bench/bench_directory_view" --benchmark_min_time=0.2 2>/dev/null | grep -E "^BM_"
