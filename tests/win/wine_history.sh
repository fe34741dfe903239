#!/usr/bin/env bash
# The history's guarantees under Wine: a run that finds only the old copy of an interrupted
# rewrite (C:\TAVO.TMP) puts it back first, as the emulated build does (the files compared
# byte for byte); a run whose lock another program holds waits TAVO_LOCK_WAIT ms, then
# ends with status 9 and the message on standard error, the history untouched; and runs of
# several programs at once, each rewriting the history, leave a whole history (its header
# counts its lines, every line one of the directories) and no old copy behind.
# Usage: wine_history.sh HOST_TAVO WINDOWS_BUILD_DIR PREFIX
# Exit status 77 (skipped) without wine64 or tavo.exe.
set -u
here=$(dirname "$0")
host_tavo=$1
. "$here/wine_lib.sh" "$3" "$2"
need_wine tavo.exe lockhold.exe
work=$(mktemp -d)
host_root=$work/host
cleanup() {
    touch "$work/release"
    wait
    rm -rf "$work" "$wine_c/WORK" "$wine_c"/{TAVO.DAT,TAVO.TMP,.tavo.lock}
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL $1: $2"; failures=$((failures + 1)); }
for root in "$host_root" "$wine_c"; do
    mkdir -p "$root/WORK/A" "$root/WORK/B" "$root/WORK/C" "$root/WORK/D"
done
three=$'3 2\r\nC:\\WORK\\A\r\nC:\\WORK\\B\r\nC:\\WORK\\C\r\n'

# ---- Recovery of an interrupted rewrite ------------------------------------------------
for root in "$host_root" "$wine_c"; do
    rm -f "$root/TAVO.DAT"
    printf '%s' "$three" > "$root/TAVO.TMP"
done
(cd "$host_root/WORK" && TAVO_DRIVES="C:=$host_root" "$host_tavo" /B > "$work/host.out")
host_rc=$?
(cd "$wine_c/WORK" && run_wine 60 "$win_dir/tavo.exe" /B > "$work/win.out" < /dev/null)
win_rc=$?
[ "$host_rc" = "$win_rc" ] || fail recover "status: host $host_rc, Windows $win_rc"
[ ! -e "$wine_c/TAVO.TMP" ] || fail recover "TAVO.TMP is still there"
cmp -s "$host_root/TAVO.DAT" "$wine_c/TAVO.DAT" || fail recover "the histories differ"
diff <(tr -d '\r' < "$work/win.out") "$work/host.out" > /dev/null || fail recover "the output differs"
grep -q 'C:\\WORK\\B' "$wine_c/TAVO.DAT" || fail recover "the old copy was not put back"

# ---- A lock held by another program ----------------------------------------------------
printf '%s' "$three" > "$wine_c/TAVO.DAT"
cp "$wine_c/TAVO.DAT" "$work/before"
run_wine 90 "$win_dir/lockhold.exe" 'C:\' "Z:$work/ready" "Z:$work/release" &
for i in $(seq 150); do [ -e "$work/ready" ] && break; sleep 0.2; done
[ -e "$work/ready" ] || fail lock "the holder did not take the lock"
(cd "$wine_c/WORK" && TAVO_LOCK_WAIT=300 run_wine 60 "$win_dir/tavo.exe" 'C:\WORK\D' \
    > "$work/busy.out" 2> "$work/busy.err" < /dev/null)
busy_rc=$?
touch "$work/release"
wait
[ "$busy_rc" = 9 ] || fail lock "status $busy_rc, not 9 (history busy)"
grep -q 'another tavo holds the history in C:\\; waited 300 ms (TAVO_LOCK_WAIT)' "$work/busy.err" ||
    fail lock "no busy message: $(cat "$work/busy.err")"
cmp -s "$work/before" "$wine_c/TAVO.DAT" || fail lock "the history changed"
[ ! -e "$wine_c/TAVO.TMP" ] || fail lock "TAVO.TMP left behind"

# ---- Several programs at once ----------------------------------------------------------
rm -f "$wine_c/TAVO.DAT"
for d in A B C D; do
    (for n in 1 2 3 4 5; do
        (cd "$wine_c/WORK" && run_wine 60 "$win_dir/tavo.exe" "C:\\WORK\\$d" > /dev/null 2>&1 < /dev/null)
    done) &
done
wait
header=$(head -1 "$wine_c/TAVO.DAT" | tr -d '\r')
count=${header%% *}
lines=$(($(wc -l < "$wine_c/TAVO.DAT") - 1))
[ "$count" = "$lines" ] || fail together "header $header over $lines lines"
[ "$lines" -ge 4 ] || fail together "only $lines directories recorded"
if tail -n +2 "$wine_c/TAVO.DAT" | tr -d '\r' | grep -qvE '^C:\\WORK(\\[ABCD])?$'; then
    fail together "a line that is none of the directories: $(cat -v "$wine_c/TAVO.DAT")"
fi
[ ! -e "$wine_c/TAVO.TMP" ] || fail together "TAVO.TMP left behind"

[ "$failures" -eq 0 ] || exit 1
echo "the history under Wine: recovered, waited for, kept whole by programs at once"
