#!/usr/bin/env bash
# Runs the tavo function of one shell (bash, zsh or fish) in that real shell, in a copy of
# the source layout (shell/tavo.* next to build/tavo), over a temporary drive map, and
# checks where the shell ends up after each run.
# Usage: shell_function.sh SHELL PROGRAM SHELL_DIR
# shellcheck source-path=SCRIPTDIR/../support source=shell_test.sh
. "${BASH_SOURCE[0]%/*}/../support/shell_test.sh"
mkdir -p "$work/tree/shell" "$work/tree/build" "$work/c/sub" "$work/d/work" "$work/tmp" "$work/out"
cp -- "$shell_dir/$file" "$work/tree/shell/"
ln -s -- "$program" "$work/tree/build/tavo"
# ... and as installed: share/tavo/tavo.* under a prefix with bin/tavo.
mkdir -p "$work/prefix/share/tavo" "$work/prefix/bin"
cp -- "$shell_dir/$file" "$work/prefix/share/tavo/"
ln -s -- "$program" "$work/prefix/bin/tavo"

export C="$work/c" D="$work/d" OUT="$work/out" TMPDIR="$work/tmp"
export TAVO_DRIVES="C:=$work/c;D:=$work/d;Z:=/"
unset TAVO_DIRS
# A UTF-8 locale, where shells are most tempted to decode names.
if locale -a 2>/dev/null | grep -qix 'c\.utf-\?8'; then export LC_ALL=C.UTF-8; fi

# Awkward directory names, each reached by the DOS name the program reports for it: the name
# itself, or (for a control character or bytes that are not UTF-8) its alias.
names=("with space" "it's \"quoted\"" 'cost $HOME' $'tab\there' "-leading" "ünïcödé" $'latin\xe9')
aliased=(0 0 0 1 0 0 1)
# yash keeps text as characters of the locale: a name that is not valid UTF-8 cannot be read
# or named there, so yash leaves that one out.
utf8=(1 1 1 1 1 1 0)
left_out() { [ "$shell" = yash ] && [ "${utf8[$1]}" = 0 ]; }
failures=0
for i in "${!names[@]}"; do
    mkdir -p -- "$work/c/${names[$i]}"
    reported=$(cd -- "$work/c/${names[$i]}" && "$program")
    dos_name=${reported#*Current directory is C:\\}
    if [ "${aliased[$i]}" = 1 ]; then
        [[ $dos_name =~ ^[A-Z0-9_-]+~[0-9A-Z]{8}$ ]] ||
            { echo "$shell: ${names[$i]@Q} reported as ${reported@Q}, not an alias"; failures=$((failures + 1)); }
    elif [ "$dos_name" != "${names[$i]}" ]; then
        echo "$shell: ${names[$i]@Q} reported as ${reported@Q}"
        failures=$((failures + 1))
    fi
    export "N$i=$dos_name"
done
# A history whose entry 2 is an alias: /B goes there.
printf '2 1\r\nC:\\\r\nC:\\%s\r\n' "$N3" >"$work/c/TAVO.DAT"

script="$work/script.$shell"
case $shell in
fish) ;;
*)
    echo ". \"$work/tree/shell/$file\"" >"$script"
    echo 'builtin cd -- "$C"; tavo /B; printf "%s" "$PWD" >"$OUT/back"' >>"$script"
    for i in "${!names[@]}"; do
        left_out "$i" && continue
        echo "builtin cd -- \"\$C\"; tavo \"C:\\\\\$N$i\"; echo \$? >\"\$OUT/s$i\"; printf '%s' \"\$PWD\" >\"\$OUT/p$i\"; tavo 'D:\\WORK'; tavo C:; printf '%s' \"\$PWD\" >\"\$OUT/q$i\""
    done >>"$script"
    cat >>"$script" <<'BODY'
tavo 'D:\WORK'; tavo 'C:\'; tavo D:; printf '%s' "$PWD" >"$OUT/drives"
builtin cd -- "$C/sub"; tavo ..; printf '%s' "$PWD" >"$OUT/up"
tavo /X; echo $? >"$OUT/bad"; printf '%s' "$PWD" >"$OUT/bad_pwd"
# Under set -e a successful run ends nothing; a failing one ends only its subshell, with its
# status. Before the run with TAVO_DRIVES given to it, which POSIX lets a shell keep after a
# function (ksh93 does).
(set -e; tavo 'D:\WORK'; echo "$? $PWD" >"$OUT/set_e")
(set -e; tavo /X; echo 'not reached' >"$OUT/set_e_failed"); echo $? >>"$OUT/set_e_failed"
TAVO_DRIVES='C=oops' tavo 'D:\WORK'; echo $? >"$OUT/map"; printf '%s' "$PWD" >"$OUT/map_pwd"
BODY
    # (bash and zsh: their own tests.)
    [ "$posix" = 1 ] || sed -i '/set -e;/d' "$script"
    # The POSIX shells have no builtin command: their cd is the builtin.
    [ "$posix" = 1 ] && sed -i 's/builtin cd /cd /g' "$script"
    ;;
esac
case $shell in
fish)
    echo "source \"$work/tree/shell/tavo.fish\"" >"$script"
    echo 'builtin cd -- $C; tavo /B; printf "%s" $PWD >$OUT/back' >>"$script"
    for i in "${!names[@]}"; do
        echo "builtin cd -- \$C; tavo \"C:\\\\\$N$i\"; echo \$status >\$OUT/s$i; printf '%s' \$PWD >\$OUT/p$i; tavo 'D:\\WORK'; tavo C:; printf '%s' \$PWD >\$OUT/q$i"
    done >>"$script"
    cat >>"$script" <<'BODY'
tavo 'D:\WORK'; tavo 'C:\\'; tavo D:; printf '%s' $PWD >$OUT/drives
builtin cd -- $C/sub; tavo ..; printf '%s' $PWD >$OUT/up
tavo /X; echo $status >$OUT/bad; printf '%s' $PWD >$OUT/bad_pwd
TAVO_DRIVES='C=oops' tavo 'D:\WORK'; echo $status >$OUT/map; printf '%s' $PWD >$OUT/map_pwd
BODY
    ;;
elvish)
    elvish_prelude >"$script"
    cat >>"$script" <<'BODY'
cd $E:C; tavo /B; print $pwd > $E:OUT/back
BODY
    for i in "${!names[@]}"; do
        echo "cd \$E:C; echo (status 'C:\'\$E:N$i) > \$E:OUT/s$i; print \$pwd > \$E:OUT/p$i; tavo 'D:\WORK'; tavo C:; print \$pwd > \$E:OUT/q$i"
    done >>"$script"
    cat >>"$script" <<'BODY'
tavo 'D:\WORK'; tavo 'C:\'; tavo D:; print $pwd > $E:OUT/drives
cd $E:C/sub; tavo ..; print $pwd > $E:OUT/up
echo (status /X) > $E:OUT/bad; print $pwd > $E:OUT/bad_pwd
{ tmp E:TAVO_DRIVES = 'C=oops'; echo (status 'D:\WORK') > $E:OUT/map }; print $pwd > $E:OUT/map_pwd
BODY
    ;;
xonsh)
    cat >"$script" <<BODY
source "$work/tree/shell/tavo.xsh"
def _status(*a):
    return ![tavo @(list(a)) > /dev/null].returncode
BODY
    cat >>"$script" <<'BODY'
cd $C; tavo /B; printf '%s' $PWD > $OUT/back
BODY
    for i in "${!names[@]}"; do
        echo "cd \$C; echo @(_status('C:\\\\' + \$N$i)) > \$OUT/s$i; printf '%s' \$PWD > \$OUT/p$i; tavo D:\WORK; tavo C:; printf '%s' \$PWD > \$OUT/q$i"
    done >>"$script"
    cat >>"$script" <<'BODY'
tavo D:\WORK; tavo @('C:\\'); tavo D:; printf '%s' $PWD > $OUT/drives
cd $C/sub; tavo ..; printf '%s' $PWD > $OUT/up
echo @(_status('/X')) > $OUT/bad; printf '%s' $PWD > $OUT/bad_pwd
with ${...}.swap(TAVO_DRIVES='C=oops'):
    echo @(_status('D:\WORK')) > $OUT/map
printf '%s' $PWD > $OUT/map_pwd
# A failing run raises only where the user asks for it; a successful one never.
$RAISE_SUBPROC_ERROR = True
tavo D:\WORK; echo 0 $PWD > $OUT/set_e
BODY
    ;;
esac

XDG_CONFIG_HOME=$work/config timeout 60 "${run[@]}" "$script" </dev/null >"$work/log" 2>&1
# The installed copy (elvish: the module in share/elvish/lib, on XDG_DATA_DIRS).
mkdir -p "$work/prefix/share/elvish/lib"
cp -- "$shell_dir/$file" "$work/prefix/share/elvish/lib/"
export XDG_DATA_DIRS=$work/prefix/share
case $shell in
fish) installed="source \"$work/prefix/share/tavo/tavo.fish\"; builtin cd -- \$C; tavo 'D:\\WORK'; printf '%s' \$PWD >\$OUT/installed" ;;
elvish) installed="use tavo; cd \$E:C; tavo:tavo 'D:\\WORK'; print \$pwd > \$E:OUT/installed" ;;
xonsh) installed="source \"$work/prefix/share/tavo/tavo.xsh\"; cd \$C; tavo D:\\WORK; printf '%s' \$PWD > \$OUT/installed" ;;
*) installed=". \"$work/prefix/share/tavo/$file\"; builtin cd -- \"\$C\"; tavo 'D:\\WORK'; printf '%s' \"\$PWD\" >\"\$OUT/installed\"" ;;
esac
[ "$posix" = 1 ] && installed=${installed//builtin cd /cd }
unset TAVO_DIRS
timeout 60 "${run[@]}" -c "$installed" </dev/null >>"$work/log" 2>&1

for i in "${!names[@]}"; do
    left_out "$i" && continue
    expect "s$i" 0 "status for ${names[$i]@Q}"
    expect "p$i" "$work/c/${names[$i]}" "directory for ${names[$i]@Q}"
    expect "q$i" "$work/c/${names[$i]}" "C: returns to ${names[$i]@Q} after D:\\WORK"
done
expect back "$work/c/${names[3]}" "/B to a history entry that is an alias"
expect drives "$work/d/work" "D:\\WORK, C:\\, D: ends in D:\\WORK"
expect up "$work/c" "tavo .. moves the shell up"
expect bad 2 "status of bad input passed on"
expect bad_pwd "$work/c" "bad input leaves the shell where it was"
expect map 8 "status of a malformed drive map passed on"
expect map_pwd "$work/c" "a malformed drive map leaves the shell where it was"
expect installed "$work/d/work" "the function of an installed copy runs the installed program"
[ "$shell" = xonsh ] && expect set_e "0 $work/d/work" "\$RAISE_SUBPROC_ERROR survives a successful run"
if [ "$posix" = 1 ]; then
    expect set_e "0 $work/d/work" "set -e survives a successful run"
    expect set_e_failed 2 "set -e ends at a failing run, with the program's status"
fi
if [ -n "$(ls -A -- "$work/tmp")" ]; then
    echo "$shell: hand-off files left behind: $(ls -A -- "$work/tmp")"
    failures=$((failures + 1))
fi
if [ "$failures" -ne 0 ]; then
    echo "--- shell output"; cat -- "$work/log"
    exit 1
fi
echo "$shell: all runs ended where expected"
