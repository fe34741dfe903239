#!/usr/bin/env bash
# The DOS back end's own checks (PCTEST.EXE) in DOSBox: every check passes, and the last
# one, "Exit program" from the critical-error handler, ends the program with status 7
# without its exit routines. Usage: dosbox_runtime.sh DOS_BUILD_DIR
# Exit status 77 (skipped) when dosbox or PCTEST.EXE is missing.
set -u
. "$(dirname "$0")/dosbox_lib.sh"
dos_dir=$1
if ! command -v dosbox > /dev/null; then
    echo "dosbox is not installed: skipped"
    exit 77
fi
if [ ! -f "$dos_dir/PCTEST.EXE" ]; then
    echo "PCTEST.EXE is not built (clang, lld, llvm, g++-multilib): skipped"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c/PCTEST"
cp "$dos_dir/PCTEST.EXE" "$work/c/"
{
    printf '@echo off\r\ncd \\PCTEST\r\nC:\\PCTEST.EXE > C:\\PCTEST.OUT\r\nset RC=0\r\n'
    for n in 1 2 3 4 5 6 7 8 9; do
        printf 'if errorlevel %d set RC=%d\r\n' "$n" "$n"
    done
    printf 'echo %%RC%% > C:\\PCTEST.RC\r\n'
} > "$work/c/RUN.BAT"
run_dosbox "$work/c" RUN.BAT "$work"
if [ ! -f "$work/c/PCTEST.RC" ]; then
    echo "FAIL: the batch file did not run to its end in DOSBox"
    exit 1
fi
output=$(tr -d '\r' < "$work/c/PCTEST.OUT")
status=$(tr -d '\r ' < "$work/c/PCTEST.RC")
echo "$output"
failed=0
grep -q '^FAIL' <<< "$output" && failed=1
grep -qx '0 failures' <<< "$output" || failed=1
[ "$(grep -c '^ok ' <<< "$output")" -eq 16 ] || { echo "FAIL: not 16 checks passed"; failed=1; }
[ "$status" = 7 ] || { echo "FAIL: exit status $status, not 7, after Exit program"; failed=1; }
grep -q 'exit routine ran' <<< "$output" && { echo "FAIL: the exit routines ran"; failed=1; }
grep -qx 'Exit program answered 3' <<< "$output" || { echo "FAIL: DOS not answered fail"; failed=1; }
exit $failed
