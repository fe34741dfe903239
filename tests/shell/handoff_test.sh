#!/usr/bin/env bash
# The hand-off file of one shell's function (bash, zsh or fish), in that real shell: one
# file for the shell, made on first use, emptied before each run and removed when the shell
# exits (after an EXIT trap of the user's own, which still runs); a background run never
# shares it; and host paths and habits through the function.
# Usage: handoff_test.sh SHELL PROGRAM SHELL_DIR
# shellcheck source-path=SCRIPTDIR/../support source=shell_test.sh
. "${BASH_SOURCE[0]%/*}/../support/shell_test.sh"
mkdir -p "$work/tree/shell" "$work/tree/build" "$work/c/src" "$work/c/sub" "$work/d/work" \
    "$work/tmp" "$work/out"
cp -- "$shell_dir/$file" "$work/tree/shell/"
# The program as the function finds it: a wrapper that logs the hand-off file of each run.
printf '#!/bin/sh\nprintf "%%s\\n" "$TAVO_CD_FILE" >>"$OUT/files"\nexec "%s" "$@"\n' "$program" \
    >"$work/tree/build/tavo"
chmod +x "$work/tree/build/tavo"
# A path-changer that takes its time, so that a background run outlives the next ones; it
# leaves D:\\WORK as a host path.
mkdir -p "$work/bin"
printf '#!/bin/sh\nsleep 0.5\nprintf "%%s\\n" "$D/work" >"$TAVO_CD_FILE"\n' >"$work/bin/slow"
chmod +x "$work/bin/slow"
export C="$work/c" D="$work/d" OUT="$work/out" TMPDIR="$work/tmp" HOME="$work/c"
export PATH="$work/bin:$PATH" TAVO_DRIVES="C:=$work/c;D:=$work/d"
unset TAVO_DIRS TAVO_RECORD

script="$work/script.$shell"
case $shell in
fish) ;;
*)
    cat >"$script" <<'BODY'
trap 'echo ran >"$OUT/user_trap"' EXIT
. "FUNCTION"
ls -A "$TMPDIR" >"$OUT/before_first"
builtin cd -- "$C"
tavo 'C:\SRC'; printf '%s' "$PWD" >"$OUT/first"
ls -A "$TMPDIR" >"$OUT/after_first"
tavo 'D:\WORK'; tavo C:; tavo 'C:\SUB'; printf '%s' "$PWD" >"$OUT/third"
ls -A "$TMPDIR" >"$OUT/after_third"
# Moved by the shell itself; then a run that ends before its hand-off must not take the
# shell back to where the last run left it.
builtin cd -- "$D/work"; builtin cd -- "$C"
TAVO_DRIVES='C=oops' tavo 'D:\WORK'; printf '%s %s' $? "$PWD" >"$OUT/no_handoff"
# (ksh93 keeps an assignment before a function after it, as POSIX allows.)
TAVO_DRIVES="C:=$C;D:=$D"
tavo --version >"$OUT/version"; printf '%s %s' $? "$PWD" >"$OUT/version_pwd"
# A background run beside the shell's own runs: the shell goes only where its own runs say.
tavo '/C:slow' 'D:\WORK' >/dev/null &
tavo 'C:\SRC'; printf '%s' "$PWD" >"$OUT/beside"
wait
printf '%s' "$PWD" >"$OUT/after_background"
tavo; printf '%s' "$PWD" >"$OUT/after_background_run"
# Host paths and habits through the function.
tavo "$D/work"; printf '%s' "$PWD" >"$OUT/host_absolute"
tavo ../../c/sub/; printf '%s' "$PWD" >"$OUT/host_relative"
tavo -; printf '%s %s' $? "$PWD" >"$OUT/dash"
tavo ~/src; printf '%s' "$PWD" >"$OUT/host_home"
BODY
    [ "$posix" = 1 ] && sed -i 's/builtin cd /cd /g' "$script"
    ;;
esac
case $shell in
fish)
    cat >"$script" <<'BODY'
function __user_exit --on-event fish_exit; echo ran >$OUT/user_trap; end
source "FUNCTION"
ls -A $TMPDIR >$OUT/before_first
builtin cd -- $C
tavo 'C:\SRC'; printf '%s' $PWD >$OUT/first
ls -A $TMPDIR >$OUT/after_first
tavo 'D:\WORK'; tavo C:; tavo 'C:\SUB'; printf '%s' $PWD >$OUT/third
ls -A $TMPDIR >$OUT/after_third
builtin cd -- $D/work; builtin cd -- $C
TAVO_DRIVES='C=oops' tavo 'D:\WORK'; printf '%s %s' $status $PWD >$OUT/no_handoff
tavo --version >$OUT/version; printf '%s %s' $status $PWD >$OUT/version_pwd
# fish runs a function in the shell itself, also with &: the run is a foreground one.
tavo '/C:slow' 'D:\WORK' >/dev/null &
printf '%s' $PWD >$OUT/beside
tavo 'C:\SRC'
printf '%s' $PWD >$OUT/after_background
tavo; printf '%s' $PWD >$OUT/after_background_run
tavo $D/work; printf '%s' $PWD >$OUT/host_absolute
tavo ../../c/sub/; printf '%s' $PWD >$OUT/host_relative
tavo -; printf '%s %s' $status $PWD >$OUT/dash
tavo ~/src; printf '%s' $PWD >$OUT/host_home
BODY
    ;;
elvish)
    elvish_prelude >"$script"
    cat >>"$script" <<'BODY'
ls -A $E:TMPDIR > $E:OUT/before_first
cd $E:C
tavo 'C:\SRC'; print $pwd > $E:OUT/first
ls -A $E:TMPDIR > $E:OUT/after_first
tavo 'D:\WORK'; tavo C:; tavo 'C:\SUB'; print $pwd > $E:OUT/third
ls -A $E:TMPDIR > $E:OUT/after_third
cd $E:D/work; cd $E:C
{ tmp E:TAVO_DRIVES = 'C=oops'; var st = (status 'D:\WORK'); print $st $pwd > $E:OUT/no_handoff }
tavo --version > $E:OUT/version; print 0 $pwd > $E:OUT/version_pwd
# elvish runs a function in the shell itself: no background runs; a second run while one
# goes on (a stage of a pipeline beside it) has a file of its own.
run-parallel { tavo '/C:slow' 'D:\WORK' > /dev/null } { sleep 0.1; tavo 'C:\SRC' > /dev/null }
print $pwd > $E:OUT/beside
print $pwd > $E:OUT/after_background
tavo; print $pwd > $E:OUT/after_background_run
tavo $E:D/work; print $pwd > $E:OUT/host_absolute
tavo ../../c/sub/; print $pwd > $E:OUT/host_relative
var st = (status -); print $st $pwd > $E:OUT/dash
tavo ~/src; print $pwd > $E:OUT/host_home
echo ran > $E:OUT/user_trap
BODY
    ;;
xonsh)
    cat >"$script" <<'BODY'
@events.on_exit
def _user_exit(**_):
    echo ran > $OUT/user_trap
source "FUNCTION"
ls -A $TMPDIR > $OUT/before_first
cd $C
tavo C:\SRC; printf '%s' $PWD > $OUT/first
ls -A $TMPDIR > $OUT/after_first
tavo D:\WORK; tavo C:; tavo C:\SUB; printf '%s' $PWD > $OUT/third
ls -A $TMPDIR > $OUT/after_third
cd $D/work; cd $C
with ${...}.swap(TAVO_DRIVES='C=oops'):
    _st = ![tavo D:\WORK].returncode
echo @(_st) $PWD > $OUT/no_handoff
tavo --version > $OUT/version; echo 0 $PWD > $OUT/version_pwd
tavo /C:slow D:\WORK > /dev/null &
tavo C:\SRC; printf '%s' $PWD > $OUT/beside
import time; time.sleep(1)
printf '%s' $PWD > $OUT/after_background
tavo; printf '%s' $PWD > $OUT/after_background_run
tavo $D/work; printf '%s' $PWD > $OUT/host_absolute
tavo ../../c/sub/; printf '%s' $PWD > $OUT/host_relative
_st = ![tavo -].returncode
echo @(_st) $PWD > $OUT/dash
tavo ~/src; printf '%s' $PWD > $OUT/host_home
BODY
    ;;
esac
sed -i "s|FUNCTION|$work/tree/shell/$file|" "$script"
(cd "$work" && XDG_CONFIG_HOME=$work/config timeout 60 "${run[@]}" "$script") </dev/null >"$work/log" 2>&1
# A hangup after a run: the file goes with the shell (not every shell runs its EXIT trap on
# SIGHUP by itself).
mkdir "$work/tmp_hup"
case $shell in
bash | zsh | fish) hangup= ;;
elvish) hangup="use tavo; cd \$E:C; tavo:tavo 'C:\\SRC'; kill -HUP \$pid; sleep 5" ;;
xonsh) hangup="source '$work/tree/shell/$file'; cd \$C; tavo C:\\SRC; kill -HUP @(__import__('os').getpid()); sleep 5" ;;
*) hangup=". '$work/tree/shell/$file'; tavo 'C:\\SRC'; ls -A \"\$TMPDIR\" >'$OUT/before_hup'; kill -HUP \$\$; sleep 5" ;;
esac
if [ -n "$hangup" ]; then
    (cd "$work" && XDG_CONFIG_HOME=$work/config TMPDIR="$work/tmp_hup" timeout 60 "${run[@]}" -c "$hangup") \
        </dev/null >>"$work/log" 2>&1
fi

failures=0
expect before_first "" "no hand-off file before the first run"
expect first "$work/c/src" "first run"
handoff=$(cat -- "$OUT/after_first" 2>/dev/null)
expect third "$work/c/sub" "three more runs"
if [ "$shell" = posh ] || [ "$shell" = elvish ] || [ "$shell" = xonsh ]; then
    # posh's test has no -O: no file can be trusted to stay the shell's, so each run has its
    # own; elvish and xonsh keep theirs open, its name removed at once.
    # posh's test has no -O: no file can be trusted to stay the shell's, so each run has its own.
    expect after_first "" "no file kept after the first run"
    expect after_third "" "no file kept after three more runs"
else
    [[ $handoff == tavo.* && $handoff != *$'\n'* ]] ||
        { echo "$shell: one hand-off file after the first run, got [$handoff]"; failures=$((failures + 1)); }
    expect after_third "$handoff" "the same one file after three more runs"
fi
expect no_handoff "8 $work/c" "a run without a hand-off leaves the shell where it is"
expect version "TAVO 1.0 - change drive and directory, and back again" "--version prints the banner"
expect version_pwd "0 $work/c" "--version leaves the shell where it is"
if [ "$shell" = fish ]; then
    expect beside "$work/d/work" "fish runs tavo & in the foreground"
elif [ "$shell" = elvish ]; then
    # Both runs are the shell's own: the one that ends last moves it.
    expect beside "$work/d/work" "elvish: the slower of two runs side by side"
    expect after_background "$work/d/work" "elvish: the slower run moves the shell"
    expect after_background_run "$work/d/work" "elvish: the next run"
else
    expect beside "$work/c/src" "the shell's run beside a background one"
fi
if [ "$shell" != elvish ]; then
    expect after_background "$work/c/src" "the background run does not move the shell"
    expect after_background_run "$work/c/src" "the next run does not take the background run's directory"
fi
expect host_absolute "$work/d/work" "a host path through the function"
expect host_relative "$work/c/sub" "a relative host path through the function"
expect dash "0 $work/d/work" "tavo - steps back"
expect host_home "$work/c/src" "tavo ~/src through the function"
expect user_trap "ran" "the user's own exit handler still runs"
if [ -n "$(ls -A -- "$work/tmp")" ]; then
    echo "$shell: hand-off files left after the shell exited: $(ls -A -- "$work/tmp")"
    failures=$((failures + 1))
fi
if [ -n "$hangup" ]; then
    # (posh, elvish and xonsh keep none in the folder between runs.)
    [[ $shell == posh || $shell == elvish || $shell == xonsh || $(cat -- "$OUT/before_hup" 2>/dev/null) == tavo.* ]] ||
        { echo "$shell: no hand-off file before the hangup"; failures=$((failures + 1)); }
    if [ -n "$(ls -A -- "$work/tmp_hup")" ]; then
        echo "$shell: hand-off files left after a hangup: $(ls -A -- "$work/tmp_hup")"
        failures=$((failures + 1))
    fi
fi
# Every run of the shell itself used the shell's one file; a background run one of its own.
shell_file="$work/tmp/$handoff"
own=$(grep -c -x -F -- "$shell_file" "$OUT/files")
others=$(grep -v -x -F -- "$shell_file" "$OUT/files" | grep -v -F -- "$work/tmp_hup/" | sort -u | grep -c .)
case $shell in
elvish | xonsh)
    # One open file for every run of the shell, named through /proc; the run beside it one
    # of its own.
    shell_file=$(head -n 1 -- "$OUT/files")
    [[ $shell_file == /proc/*/fd/* ]] || { echo "$shell: the hand-off file is [$shell_file]"; failures=$((failures + 1)); }
    own=$(grep -c -x -F -- "$shell_file" "$OUT/files")
    others=$(grep -v -x -F -- "$shell_file" "$OUT/files" | grep -v -F -- "$work/tmp_hup/" | grep -v '^/proc/' | sort -u | grep -c .)
    # (xonsh runs the function in the foreground, also with &.)
    want=1
    [ "$shell" = xonsh ] && want=0
    [ "$others" -eq "$want" ] || { echo "$shell: runs beside another with a file of their own: $others, expected $want"; failures=$((failures + 1)); } ;;
posh)
    # Every run a file of its own: as many files as runs.
    [ "$others" -ge 12 ] || { echo "posh: runs with a file of their own: $others"; failures=$((failures + 1)); }
    own=10 ;;
fish) [ "$others" -eq 0 ] || { echo "fish: runs with another file: $others"; failures=$((failures + 1)); } ;;
*) [ "$others" -eq 1 ] || { echo "$shell: background runs with a file of their own: $others, expected 1"; failures=$((failures + 1)); } ;;
esac
[ "$own" -ge 10 ] || { echo "$shell: runs with the shell's file: $own"; failures=$((failures + 1)); }
if [ "$failures" -ne 0 ]; then
    echo "--- shell output"; cat -- "$work/log"
    echo "--- hand-off files"; cat -- "$OUT/files"
    exit 1
fi
echo "$shell: one hand-off file, removed at exit, never shared with a background run"
