#!/usr/bin/env bash
# The DOS back end's own checks in DOSBox: PCSCREEN.EXE (the text-mode library on real
# video memory) passes all its checks; PCTEST.EXE (the run time, DOS and the interrupt
# entries) passes all its checks, and its last one, "Exit program" from the
# critical-error handler, ends it with status 7 without its exit routines.
# Usage: dosbox_runtime.sh DOS_BUILD_DIR
# Exit status 77 (skipped) when dosbox or the programs are missing.
set -u
. "$(dirname "$0")/dosbox_lib.sh"
dos_dir=$1
need_dos_programs "$dos_dir" PCTEST PCSCREEN
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c/PCTEST"
cp "$dos_dir/PCTEST.EXE" "$dos_dir/PCSCREEN.EXE" "$work/c/"
{
    printf '@echo off\r\ncd \\PCTEST\r\n'
    for program in PCSCREEN PCTEST; do
        arguments=
        [ "$program" = PCTEST ] && arguments=' /A "B C"  D'
        printf 'C:\\%s.EXE%s > C:\\%s.OUT\r\nset RC=0\r\n' "$program" "$arguments" "$program"
        for n in 1 2 3 4 5 6 7 8 9; do
            printf 'if errorlevel %d set RC=%d\r\n' "$n" "$n"
        done
        printf 'echo %%RC%% > C:\\%s.RC\r\n' "$program"
    done
} > "$work/c/RUN.BAT"
run_dosbox "$work/c" RUN.BAT "$work"
if [ ! -f "$work/c/PCTEST.RC" ]; then
    echo "FAIL: the batch file did not run to its end in DOSBox"
    exit 1
fi
screen=$(tr -d '\r' < "$work/c/PCSCREEN.OUT")
screen_status=$(tr -d '\r ' < "$work/c/PCSCREEN.RC")
echo "$screen"
output=$(tr -d '\r' < "$work/c/PCTEST.OUT")
status=$(tr -d '\r ' < "$work/c/PCTEST.RC")
echo "$output"
failed=0
grep -q '^FAIL' <<< "$screen" && failed=1
grep -qx '0 failures' <<< "$screen" || failed=1
[ "$(grep -c '^ok ' <<< "$screen")" -eq 9 ] || { echo "FAIL: not 9 screen checks passed"; failed=1; }
[ "$screen_status" = 0 ] || { echo "FAIL: PCSCREEN status $screen_status"; failed=1; }
grep -q '^FAIL' <<< "$output" && failed=1
grep -qx '0 failures' <<< "$output" || failed=1
[ "$(grep -c '^ok ' <<< "$output")" -eq 22 ] || { echo "FAIL: not 22 checks passed"; failed=1; }
[ "$status" = 7 ] || { echo "FAIL: exit status $status, not 7, after Exit program"; failed=1; }
grep -q 'exit routine ran' <<< "$output" && { echo "FAIL: the exit routines ran"; failed=1; }
grep -qx 'Exit program answered 3' <<< "$output" || { echo "FAIL: DOS not answered fail"; failed=1; }
exit $failed
