#!/usr/bin/env bash
# The recording opt-in of one shell function (bash, zsh or fish), run in that real shell
# from an installed layout (share/tavo/tavo.SHELL beside bin/tavo), where bin/tavo logs each
# run before starting the program. Checks, each over a fresh drive C:
# - on: each directory entered is recorded once, nothing runs while the directory stays,
#   the function's own /B is not recorded again, the shell's existing hook still runs
#   (and, in bash, the prompt still sees the last command's status);
# - off: nothing runs and nothing is written;
# - on, while another tavo holds the history: the recording gives up after its short wait
#   (not the default 5 s) and a later prompt records the directory;
# - on, with C: read-only and a real terminal: the recording meets a drive fault and the
#   shell goes on at once (no pop-up waiting at the prompt).
# Usage: record_test.sh SHELL PROGRAM SHELL_DIR
# shellcheck source-path=SCRIPTDIR/../support source=shell_test.sh
. "${BASH_SOURCE[0]%/*}/../support/shell_test.sh"
mkdir -p "$work/prefix/share/tavo" "$work/prefix/bin" "$work/tmp"
cp -- "$shell_dir/$file" "$work/prefix/share/tavo/"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"$CALLS"\nexec "%s" "$@"\n' "$program" >"$work/prefix/bin/tavo"
chmod +x "$work/prefix/bin/tavo"
export TMPDIR="$work/tmp" HOME="$work" CALLS
unset TAVO_DIRS TAVO_RECORD PROMPT_COMMAND
failures=0
fail() { echo "FAIL: $shell: $*"; failures=$((failures + 1)); }

# The shell's own syntax for the few lines the cases need.
case $shell in
bash)
    load=". \"$work/prefix/share/tavo/tavo.bash\""
    on="TAVO_RECORD=1" status='$?' ;;
zsh)
    load="source \"$work/prefix/share/tavo/tavo.zsh\""
    on="TAVO_RECORD=1" status='$?' ;;
fish)
    load="source \"$work/prefix/share/tavo/tavo.fish\""
    on="set -g TAVO_RECORD 1" status='$status' ;;
elvish)
    # Its module path is the prefix's share/elvish/lib (XDG_DATA_DIRS).
    mkdir -p "$work/prefix/share/elvish/lib"
    mv -- "$work/prefix/share/tavo/tavo.elv" "$work/prefix/share/elvish/lib/"
    export XDG_DATA_DIRS=$work/prefix/share
    load="use tavo"
    on="set-env TAVO_RECORD 1" status='' ;;
xonsh)
    load="source \"$work/prefix/share/tavo/tavo.xsh\""
    on="\$TAVO_RECORD = '1'" status='' ;;
*)
    load=". \"$work/prefix/share/tavo/tavo.sh\""
    on="TAVO_RECORD=1" status='$?' ;;
esac
# The line that writes the directory into a file (given after it).
case $shell in
elvish) save_pwd='print $pwd >' ;;
xonsh) save_pwd='echo $PWD >' ;;
*) save_pwd='echo "$PWD" >' ;;
esac
# The POSIX shells with a prompt hook; the others record only tavo's own changes.
hooked=1
case $shell in
dash | mksh | posh | busybox) hooked=0 ;;
esac

# A hook of the user's, in place before the function is loaded: logs the directory.
user_hook() {  # user_hook VARIANT
    case $shell:$1 in
    bash:string) echo "PROMPT_COMMAND='echo \"\$PWD\" >>\"\$HOOK\"'" ;;
    bash:array) echo "PROMPT_COMMAND=('echo \"\$PWD\" >>\"\$HOOK\"')" ;;
    zsh:*) echo "mine() { echo \"\$PWD\" >>\"\$HOOK\" }; autoload -Uz add-zsh-hook; add-zsh-hook chpwd mine" ;;
    fish:*) echo "function mine --on-variable PWD; echo \$PWD >>\$HOOK; end" ;;
    # ksh93 has one PS1.get, which the recording takes; the others keep no hook at all.
    bash-posix:* | yash:*) echo "PROMPT_COMMAND='echo \"\$PWD\" >>\"\$HOOK\"'" ;;
    elvish:*) echo "set after-chdir = [\$@after-chdir {|_| echo \$pwd >> \$E:HOOK }]" ;;
    xonsh:*) echo "events.on_chdir(lambda olddir, newdir, **_: print(\$PWD, file=open(\$HOOK, 'a')))" ;;
    esac
}

# Runs the lines of $script in the shell (interactive for bash, where prompts run).
run() {  # run CASE_DIR [pty]
    local dir=$1
    case $shell in
    bash) cmd="bash --norc --noprofile -i <\"$dir/script\"" ;;
    bash-posix) cmd="bash --posix --norc --noprofile -i <\"$dir/script\"" ;;
    yash) cmd="yash --norcfile -i <\"$dir/script\"" ;;
    # ksh93 shows its prompt (and runs PS1.get) only on a terminal.
    ksh) echo exit >>"$dir/script"; cmd="TERM=dumb script -qefc 'ksh -i' /dev/null <\"$dir/script\"" ;;
    # So do elvish (its before-readline hook) and xonsh (on_pre_prompt).
    elvish) echo exit >>"$dir/script"; cmd="TERM=dumb script -qefc 'elvish -norc' /dev/null <\"$dir/script\"" ;;
    xonsh) echo exit >>"$dir/script"; cmd="TERM=dumb script -qefc 'xonsh --no-rc -i' /dev/null <\"$dir/script\"" ;;
    *) cmd="${run[*]} \"$dir/script\" </dev/null" ;;
    zsh) cmd="zsh -f \"$dir/script\" </dev/null" ;;
    fish) cmd="fish --no-config \"$dir/script\" </dev/null" ;;
    esac
    if [ "${2-}" = pty ]; then
        # A real terminal (TERM names one), its input held open so a pop-up would wait.
        mkfifo "$dir/keys"
        sleep 30 >"$dir/keys" 2>/dev/null &
        local holder=$!
        TERM=xterm-256color timeout 20 script -qefc "$cmd" /dev/null <"$dir/keys" >"$dir/log" 2>&1
        local status=$?
        kill "$holder" 2>/dev/null
        wait "$holder" 2>/dev/null
        [ "$status" -ne 124 ] || fail "the shell still ran after 20 s: $(tr -c '[:print:]\n' . <"$dir/log")"
    else
        timeout 20 bash -c "$cmd" >"$dir/log" 2>&1
    fi
}

# Sets up a case: its drive C: with directories A and B, its logs and its script start.
new_case() {  # new_case NAME
    dir="$work/$1"
    mkdir -p "$dir/c/a" "$dir/c/b"
    CALLS="$dir/calls" HOOK="$dir/hook"
    export HOOK TAVO_DRIVES="C:=$dir/c;Z:=/"
    : >"$CALLS"
    printf 'cd "%s"\n' "$dir/c" >"$dir/script"
}

expect_file() {  # expect_file FILE TEXT WHAT
    local got
    got=$(cat -- "$1" 2>/dev/null | tr -d '\r')
    [ "$got" = "$2" ] || fail "$3: expected [$2], got [$got]; log: $(cat -- "$dir/log")"
}

variants=one
[ "$shell" = bash ] && variants="string array"
[ "$hooked" = 0 ] && variants=
for variant in $variants; do
    new_case "on_$variant"
    {
        user_hook "$variant"
        [ "$shell" = bash ] && echo "PS1='<$status>'"
        echo "$on"
        echo "$load"
        echo "cd \"$dir/c/a\""
        echo "true"
        echo "cd \"$dir/c/b\""
        echo "false"
        echo "cd \"$dir/c/b\""
        echo "cd \"$dir/c/a\""
        echo "tavo /B >/dev/null"
        echo "$save_pwd \"$dir/end\""
    } >>"$dir/script"
    run "$dir"
    expect_file "$dir/end" "$dir/c/b" "$variant: tavo /B ends in the second entry"
    expect_file "$dir/c/TAVO.DAT" $'3 2\nC:\\a\nC:\\b\nC:\\a' "$variant: history after A, B, B, A, /B"
    expect_file "$CALLS" $'/A\n/A\n/A\n/B' "$variant: runs of the program"
    [ "$shell" = ksh ] || [ "$(tail -n 1 -- "$HOOK" 2>/dev/null)" = "$dir/c/b" ] \
        || fail "$variant: the existing hook did not run to the end: [$(cat -- "$HOOK" 2>/dev/null)]"
    if [ "$shell" = bash ]; then
        grep -q '<1>' "$dir/log" || fail "$variant: the prompt lost the status of false: $(cat -- "$dir/log")"
    fi
done

# A shell with no hook: on records tavo's own changes, and a cd runs nothing.
if [ "$hooked" = 0 ]; then
    new_case tavo_only
    {
        echo "$on"
        echo "$load"
        echo "cd \"$dir/c/b\""
        echo "tavo 'C:\\A' >/dev/null"
        echo "cd \"$dir/c/b\""
        echo "$save_pwd \"$dir/end\""
    } >>"$dir/script"
    run "$dir"
    expect_file "$dir/end" "$dir/c/b" "no hook: the shell moves"
    expect_file "$CALLS" 'C:\A' "no hook: runs of the program"
    expect_file "$dir/c/TAVO.DAT" $'2 1\nC:\\a\nC:\\b' "no hook: tavo's own change recorded"
fi

new_case off
{
    user_hook string
    echo "$load"
    echo "cd \"$dir/c/a\""
    echo "cd \"$dir/c/b\""
    echo "$save_pwd \"$dir/end\""
} >>"$dir/script"
run "$dir"
expect_file "$dir/end" "$dir/c/b" "off: the shell moves"
[ -e "$dir/c/TAVO.DAT" ] && fail "off: a history was written"
expect_file "$CALLS" "" "off: runs of the program"
case $shell in
ksh | dash | mksh | posh | busybox) ;;
*) [ "$(tail -n 1 -- "$HOOK" 2>/dev/null)" = "$dir/c/b" ] || fail "off: the existing hook did not run" ;;
esac

# Another tavo holds the history (as a pop-up waiting for an answer would): the recording
# gives up after its short wait, the shell goes on, and the next prompt records the
# directory once the history is free. Bash runs the hook at the prompt; zsh records from
# its chpwd hook and tries again at each prompt (an interactive zsh, where prompts run);
# fish tries again on its prompt event, sent here by the script.
if [ "$hooked" = 0 ]; then
    echo "$shell has no hook: the busy-history and drive-fault cases are left out"
elif command -v flock >/dev/null; then
    new_case busy
    : >"$dir/busy"
    flock -o "$dir/c" sh -c 'while [ -e "$1" ]; do sleep 0.05; done' _ "$dir/busy" &
    holder=$!
    for _ in $(seq 100); do flock -n "$dir/c" true || break; sleep 0.02; done
    {
        echo "$on"
        echo "$load"
        echo "cd \"$dir/c/a\""
        echo "rm -f \"$dir/busy\""
        [ "$shell" = fish ] && echo "emit fish_prompt"
        echo "true"
        echo "$save_pwd \"$dir/end\""
    } >>"$dir/script"
    started=$(date +%s%N)
    case $shell in
    zsh) timeout 20 zsh -f -i <"$dir/script" >"$dir/log" 2>&1 ;;
    *) run "$dir" ;;
    esac
    spent=$(( ($(date +%s%N) - started) / 1000000 ))
    wait "$holder" 2>/dev/null
    expect_file "$dir/end" "$dir/c/a" "busy history: the shell goes on"
    expect_file "$dir/c/TAVO.DAT" $'1 1\nC:\\a' "busy history: recorded at a later prompt"
    [ "$(grep -c . "$CALLS")" -ge 2 ] || fail "busy history: no second try: $(cat -- "$CALLS")"
    [ "$spent" -lt 4000 ] || fail "busy history: the shell waited $spent ms (the default 5 s wait?)"
else
    echo "flock not installed: the busy-history case is skipped"
fi

if [ "$hooked" = 0 ] || [ "$shell" = ksh ] || [ "$shell" = elvish ] || [ "$shell" = xonsh ]; then
    # (ksh93 reads its script through a terminal already, where a pop-up would not wait.)
    echo "$shell: the drive-fault case is left out"
elif command -v script >/dev/null && command -v timeout >/dev/null; then
    new_case fault
    export TAVO_DRIVES="C:=$dir/c,ro;Z:=/"
    {
        echo "$on"
        echo "$load"
        echo "cd \"$dir/c/a\""
        echo "true"
        echo "$save_pwd \"$dir/end\""
    } >>"$dir/script"
    run "$dir" pty
    expect_file "$dir/end" "$dir/c/a" "read-only C: the shell goes on"
    expect_file "$CALLS" "/A" "read-only C: runs of the program"
    [ -e "$dir/c/TAVO.DAT" ] && fail "read-only C: a history was written"
else
    echo "script or timeout not installed: the drive-fault case is skipped"
fi

[ "$failures" -eq 0 ] || exit 1
echo "$shell: recording on, off, with a busy history and under a drive fault as expected"
