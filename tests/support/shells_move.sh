# shellcheck shell=bash disable=SC2154 # $work and fail come from the test that sources this
# Sourced by the tests of an installed or packaged copy (tests/install, tests/package), after
# they have made their scratch folder $work and their `fail` (which counts a failure).
# shells_move SHARE_DIR: each shell file in SHARE_DIR (tavo.bash, tavo.zsh, tavo.fish), loaded
# in its real shell, runs the program of that same copy (a decoy tavo first on PATH would
# leave the shell where it was), moves the shell and records the change. A missing zsh or
# fish is skipped; bash must be there. Exports PATH, TMPDIR, HOME and TAVO_DRIVES for the
# rest of the test.
shells_move() {
    local share=$1 shell line rc st got
    mkdir -p "$work/c/sub dir" "$work/decoy" "$work/tmp"
    printf '#!/bin/sh\nexit 99\n' >"$work/decoy/tavo"
    chmod +x "$work/decoy/tavo"
    export PATH="$work/decoy:$PATH" TMPDIR="$work/tmp" HOME="$work/c"
    export TAVO_DRIVES="C:=$work/c;Z:=/"
    unset TAVO_DIRS TAVO_RECORD
    for shell in bash zsh fish; do
        if ! command -v "$shell" >/dev/null; then
            [ "$shell" = bash ] && fail "bash not installed"
            echo "$shell not installed: skipped"
            continue
        fi
        rm -f -- "$work/c/TAVO.DAT" "$work/where"
        case $shell in
        bash) line=". '$share/tavo.bash'" rc=--norc st='$?' ;;
        zsh) line="source '$share/tavo.zsh'" rc=-f st='$?' ;;
        fish) line="source '$share/tavo.fish'" rc=--no-config st='$status' ;;
        esac
        (cd / && "$shell" "$rc" -c "$line; tavo 'C:\\SUB DIR' >/dev/null; echo $st \$PWD >'$work/where'") \
            </dev/null >"$work/$shell.log" 2>&1
        got=$(cat -- "$work/where" 2>/dev/null)
        [ "$got" = "0 $work/c/sub dir" ] || fail "$shell: expected [0 $work/c/sub dir], got [$got]; $(cat -- "$work/$shell.log")"
        [ -f "$work/c/TAVO.DAT" ] || fail "$shell: the change was not recorded in C:\\TAVO.DAT"
    done
    [ -z "$(ls -A -- "$work/tmp")" ] || fail "hand-off files left behind"
}
