#!/usr/bin/env bash
# TAVO.EXE in DOSBox: the time of a /S run that shows the pick list (its first frame) and
# is left with Esc at once, against a run that only shows the current directory, both with
# the key put in the buffer by KEYS.EXE first. Measured with the BIOS tick count of the
# emulated PC (TICKS.EXE, 54.9 ms a tick) over many runs, after 20 runs of warm-up; DOSBox
# runs with cycles=max.
# The difference of the two is what /S costs beyond loading the program: reading the
# history, drawing the frame, and restoring the screen. Usage: bench/dos_select.sh build/dos
set -eu
dos_dir=$(cd "${1:-build/dos}" && pwd)
runs=${RUNS:-200}
. "$(dirname "$0")/../tests/pc/dosbox_lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c=$work/c
mkdir -p "$c/WORK/ALPHA" "$c/R"
cp "$dos_dir/TAVO.EXE" "$dos_dir/KEYS.EXE" "$dos_dir/TICKS.EXE" "$c/"
{
    printf '23 1\r\n'
    for i in $(seq 1 23); do printf 'C:\\WORK\\ENTRY.%03d\r\n' "$i"; done
} > "$c/TAVO.DAT"
{
    printf '@echo off\r\ncd \\WORK\\ALPHA\r\n'
    # A warm-up first: DOSBox's dynamic core translates the code of the first runs.
    for _ in $(seq 1 20); do printf 'C:\\KEYS.EXE ESC\r\nC:\\TAVO.EXE /S > NUL\r\n'; done
    for kind in PLAIN SELECT; do
        printf 'C:\\TICKS.EXE > C:\\R\\%s0.TXT\r\n' "$kind"
        for _ in $(seq 1 "$runs"); do
            if [ "$kind" = SELECT ]; then
                printf 'C:\\KEYS.EXE ESC\r\nC:\\TAVO.EXE /S > NUL\r\n'
            else
                printf 'C:\\KEYS.EXE ESC\r\nC:\\TAVO.EXE > NUL\r\n'
            fi
        done
        printf 'C:\\TICKS.EXE > C:\\R\\%s1.TXT\r\n' "$kind"
    done
} > "$c/RUN.BAT"
run_dosbox "$c" RUN.BAT "$work"
ticks() { tr -d '\r' < "$c/R/$1.TXT"; }
awk -v runs="$runs" -v p0="$(ticks PLAIN0)" -v p1="$(ticks PLAIN1)" -v s0="$(ticks SELECT0)" \
    -v s1="$(ticks SELECT1)" 'BEGIN {
        tick = 1000 / 18.2065
        plain = (p1 - p0) * tick / runs; select = (s1 - s0) * tick / runs
        printf "runs: %d each\n", runs
        printf "KEYS ESC + TAVO (current directory): %.1f ms a run\n", plain
        printf "KEYS ESC + TAVO /S (23 entries, first frame, Esc): %.1f ms a run\n", select
        printf "/S beyond a plain run: %.1f ms\n", select - plain
    }'
