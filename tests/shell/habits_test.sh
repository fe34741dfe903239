#!/usr/bin/env bash
# The shell function of one shell (bash, zsh or fish), in that real shell, under the shell's
# exit-on-error mode where it has one (bash set -e, zsh ERR_EXIT): the function returns the
# program's status and nothing else; "tavo -" goes where the user came from and back, as
# cd - does; a directory too deep for DOS cannot be entered, and a shell standing in one
# works from the directory above it without being moved.
# Usage: habits_test.sh SHELL PROGRAM SHELL_DIR
# shellcheck source-path=SCRIPTDIR/../support source=shell_test.sh
. "${BASH_SOURCE[0]%/*}/../support/shell_test.sh"
deep=$work/c
for i in $(seq 0 12); do deep=$deep/directory$i; done
mkdir -p "$work/c/src" "$work/d/work" "$work/tmp" "$work/out" "$deep"
# The function of a source tree whose build/ holds this build's program, whatever the layout.
mkdir -p "$work/tree/shell" "$work/tree/build"
cp -- "$shell_dir/tavo.$shell" "$work/tree/shell/"
ln -s -- "$program" "$work/tree/build/tavo"
# The deepest directory above it whose DOS path fits in 127 characters.
above=$deep
while [ $((2 + ${#above} - ${#work} - 2)) -gt 127 ]; do above=${above%/*}; done
export OUT="$work/out" C="$work/c" D="$work/d" DEEP="$deep" TMPDIR="$work/tmp" HOME="$work/c"
export TAVO_DRIVES="C:=$work/c;D:=$work/d"
unset TAVO_DIRS TAVO_RECORD TAVO_QUIET

script="$work/script.$shell"
case $shell in
bash | zsh)
    if [ "$shell" = bash ]; then echo 'set -e' >"$script"; else echo 'setopt ERR_EXIT' >"$script"; fi
    cat >>"$script" <<'BODY'
. "FUNCTION"
builtin cd -- "$C"
tavo "$D/work" >/dev/null; printf '%s %s' $? "$PWD" >"$OUT/success"
tavo >/dev/null; printf '%s %s' $? "$PWD" >"$OUT/no_change"
tavo 'C:\NOPE' >/dev/null || printf '%s %s' $? "$PWD" >"$OUT/failure"
tavo "$C/src" >/dev/null; tavo "$D/work" >/dev/null
tavo - >/dev/null; printf '%s' "$PWD" >"$OUT/dash1"
tavo - >/dev/null; printf '%s' "$PWD" >"$OUT/dash2"
tavo "$DEEP" >/dev/null 2>&1 || printf '%s %s' $? "$PWD" >"$OUT/into_deep"
builtin cd -- "$DEEP"
tavo >"$OUT/deep_output" 2>"$OUT/deep_hint"; printf '%s %s' $? "$PWD" >"$OUT/in_deep"
tavo .. >/dev/null 2>&1; printf '%s %s' $? "$PWD" >"$OUT/deep_up"
builtin cd -- "$DEEP"
tavo ~ >/dev/null 2>&1; printf '%s %s' $? "$PWD" >"$OUT/deep_home"
builtin cd -- "$D/work"
tavo ~/nosuchdir >"$OUT/missing_output" || printf '%s %s' $? "$PWD" >"$OUT/missing"
tavo '~/src' >/dev/null; printf '%s %s' $? "$PWD" >"$OUT/quoted_tilde"
TAVO_QUIET=1 tavo "$D/work" >"$OUT/quiet_out" 2>"$OUT/quiet_err"; printf '%s %s' $? "$PWD" >"$OUT/quiet"
TAVO_QUIET=1 tavo 'C:\NOPE' >"$OUT/quiet_fail_out" 2>"$OUT/quiet_fail_err" || printf '%s' $? >"$OUT/quiet_fail"
echo end >"$OUT/end"
BODY
    ;;
fish)
    cat >"$script" <<'BODY'
source "FUNCTION"
builtin cd -- $C
tavo $D/work >/dev/null; printf '%s %s' $status $PWD >$OUT/success
tavo >/dev/null; printf '%s %s' $status $PWD >$OUT/no_change
tavo 'C:\NOPE' >/dev/null; or printf '%s %s' $status $PWD >$OUT/failure
tavo $C/src >/dev/null; tavo $D/work >/dev/null
tavo - >/dev/null; printf '%s' $PWD >$OUT/dash1
tavo - >/dev/null; printf '%s' $PWD >$OUT/dash2
tavo $DEEP >/dev/null 2>&1; or printf '%s %s' $status $PWD >$OUT/into_deep
builtin cd -- $DEEP
tavo >$OUT/deep_output 2>$OUT/deep_hint; printf '%s %s' $status $PWD >$OUT/in_deep
tavo .. >/dev/null 2>&1; printf '%s %s' $status $PWD >$OUT/deep_up
builtin cd -- $DEEP
tavo ~ >/dev/null 2>&1; printf '%s %s' $status $PWD >$OUT/deep_home
builtin cd -- $D/work
tavo ~/nosuchdir >$OUT/missing_output; or printf '%s %s' $status $PWD >$OUT/missing
tavo '~/src' >/dev/null; printf '%s %s' $status $PWD >$OUT/quoted_tilde
TAVO_QUIET=1 tavo $D/work >$OUT/quiet_out 2>$OUT/quiet_err; printf '%s %s' $status $PWD >$OUT/quiet
TAVO_QUIET=1 tavo 'C:\\NOPE' >$OUT/quiet_fail_out 2>$OUT/quiet_fail_err; or printf '%s' $status >$OUT/quiet_fail
echo end >$OUT/end
BODY
    ;;
*) echo "unknown shell $shell"; exit 2 ;;
esac
sed -i "s|FUNCTION|$work/tree/shell/tavo.$shell|" "$script"
(cd "$work" && timeout 60 "$shell" "$script") </dev/null >"$work/log" 2>&1

dos_above=C:${above#"$work/c"}
dos_above=${dos_above//\//\\}
failures=0
expect success "0 $work/d/work" "a successful change returns 0 and the script goes on"
expect no_change "0 $work/d/work" "a run that changes nothing returns 0"
expect failure "3 $work/d/work" "a failure returns the program's status"
expect dash1 "$work/c/src" "tavo - goes where the user came from"
expect dash2 "$work/d/work" "a second tavo - comes back"
expect into_deep "3 $work/d/work" "a directory too deep for DOS cannot be entered"
expect deep_output "TAVO 1.0 - change drive and directory, and back again
Current directory is $dos_above" "DOS starts above a directory too deep"
[[ $(cat -- "$OUT/deep_hint" 2>/dev/null) == "tavo: the current directory is "*" DOS starts in $dos_above, the deepest directory above it that it can name" ]] ||
    { echo "$shell: no hint for the deep start: [$(cat -- "$OUT/deep_hint" 2>/dev/null)]"; failures=$((failures + 1)); }
expect in_deep "0 $deep" "a run that changes nothing leaves the shell in the deep directory"
expect deep_up "0 ${above%/*}" "tavo .. from a deep directory goes above the named one"
expect deep_home "0 $work/c" "tavo ~ from a deep directory"
expect missing "3 $work/d/work" "a host path whose directory does not exist fails as a missing directory"
expect missing_output "TAVO 1.0 - change drive and directory, and back again

*** Could not change to directory in 'C:\\NOSUCHDIR' ***" "the missing directory as DOS names it"
expect quoted_tilde "0 $work/c/src" "a quoted ~ expanded as the shell would have"
expect quiet "0 $work/d/work" "TAVO_QUIET=1: a success moves the shell"
expect quiet_out "" "TAVO_QUIET=1: nothing on standard output after a success"
expect quiet_err "" "TAVO_QUIET=1: nothing on standard error after a success"
expect quiet_fail "3" "TAVO_QUIET=1: a failure keeps its status"
expect quiet_fail_out "" "TAVO_QUIET=1: nothing on standard output after a failure"
expect quiet_fail_err "TAVO 1.0 - change drive and directory, and back again

*** Could not change to directory in 'C:\\NOPE' ***" "TAVO_QUIET=1: the failure on standard error"
expect end "end" "the script ran to its end"
if [ "$failures" -ne 0 ]; then
    echo "--- shell output"; cat -- "$work/log"
    exit 1
fi
echo "$shell: statuses under exit-on-error, tavo - as cd -, deep directories"
