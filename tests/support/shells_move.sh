# shellcheck shell=bash disable=SC2154 # $work and fail come from the test that sources this
# Sourced by the tests of an installed or packaged copy (tests/install, tests/package), after
# they have made their scratch folder $work and their `fail` (which counts a failure).
# shells_move SHARE_DIR: each shell file in SHARE_DIR (tavo.bash, tavo.zsh, tavo.fish, tavo.sh
# in each POSIX shell, tavo.xsh; for elvish its module in share/elvish/lib), loaded in its
# real shell, runs the program of that same copy (a decoy tavo first on PATH would leave the
# shell where it was), moves the shell and records the change. A missing shell other than
# bash is skipped; bash must be there. Exports PATH, TMPDIR, HOME and TAVO_DRIVES for the
# rest of the test.
shells_move() {
    local share=$1 shell run got
    mkdir -p "$work/c/sub dir" "$work/decoy" "$work/tmp"
    printf '#!/bin/sh\nexit 99\n' >"$work/decoy/tavo"
    chmod +x "$work/decoy/tavo"
    export PATH="$work/decoy:$PATH" TMPDIR="$work/tmp" HOME="$work/c"
    export TAVO_DRIVES="C:=$work/c;Z:=/"
    unset TAVO_DIRS TAVO_RECORD
    local change="tavo 'C:\\SUB DIR' >/dev/null" where="'$work/where'"
    for shell in bash zsh fish dash ksh mksh yash posh busybox elvish xonsh; do
        if ! command -v "$shell" >/dev/null; then
            [ "$shell" = bash ] && fail "bash not installed"
            echo "$shell not installed: skipped"
            continue
        fi
        rm -f -- "$work/c/TAVO.DAT" "$work/where"
        case $shell in
        bash) run=(bash --norc -c ". '$share/tavo.bash'; $change; echo \$? \$PWD >$where") ;;
        zsh) run=(zsh -f -c "source '$share/tavo.zsh'; $change; echo \$? \$PWD >$where") ;;
        fish) run=(fish --no-config -c "source '$share/tavo.fish'; $change; echo \$status \$PWD >$where") ;;
        busybox) run=(busybox sh -c ". '$share/tavo.sh'; $change; echo \$? \$PWD >$where") ;;
        # elvish: the module from share/elvish/lib beside share/tavo, through XDG_DATA_DIRS.
        elvish) run=(env "XDG_DATA_DIRS=${share%/*}" elvish -norc -c
            "use tavo; tavo:$change; echo 0 \$pwd > $where") ;;
        xonsh) run=(xonsh --no-rc -c "source '$share/tavo.xsh'; _r = ![$change]; echo @(_r.returncode) \$PWD > $where") ;;
        *) run=("$shell" -c ". '$share/tavo.sh'; $change; echo \$? \$PWD >$where") ;;
        esac
        (cd / && timeout 60 "${run[@]}") </dev/null >"$work/$shell.log" 2>&1
        got=$(cat -- "$work/where" 2>/dev/null)
        [ "$got" = "0 $work/c/sub dir" ] || fail "$shell: expected [0 $work/c/sub dir], got [$got]; $(cat -- "$work/$shell.log")"
        [ -f "$work/c/TAVO.DAT" ] || fail "$shell: the change was not recorded in C:\\TAVO.DAT"
    done
    [ -z "$(ls -A -- "$work/tmp")" ] || fail "hand-off files left behind"
}
