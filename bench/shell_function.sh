#!/usr/bin/env bash
# What the shell functions add to a change of directory, in each real shell: one shell
# process makes N changes through the function (tavo 'C:\ALPHA', tavo 'C:\BETA', ...), a
# second N bare runs of the program (no hand-off, the shell stays), a third N changes with
# zoxide's z and its hook (`zoxide init SHELL --hook pwd`), a fourth only loads what the
# others load. Each script is one line per change (bash reads it interactively, so that
# prompt hooks run after every line, as at a terminal). A round runs the four once; the
# figure per change is (script - load only) / N, and the function's own cost is
# (function - bare) / N. Printed: the median of K rounds with the range, for the time on
# the clock and for the processor time (user and system) of the shell and the programs
# it ran, which a loaded machine disturbs less.
# The history lives on drive C:, a temporary directory (TMPDIR, or the -d argument).
# The shells are bash, zsh, fish, the POSIX shells of tavo.sh (busybox is its ash,
# bash-posix bash --posix), elvish and xonsh; `shells="dash ksh" bench/...` picks some.
# Usage: bench/shell_function.sh [-d DIR] [-n N] [-k K] [path/to/tavo]   (default: build/tavo)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
base=${TMPDIR:-/tmp} n=400 k=11
while [ $# -gt 0 ]; do
    case $1 in
    -d) base=$2; shift 2 ;;
    -n) n=$2; shift 2 ;;
    -k) k=$2; shift 2 ;;
    *) break ;;
    esac
done
tavo=$(realpath "${1:-$root/build/tavo}")
have_zoxide=1
command -v zoxide >/dev/null || { have_zoxide=0; echo "zoxide not installed: its column is left out"; }

work=$(mktemp -d "$base/tavo-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/prefix/share/tavo" "$work/prefix/bin" "$work/c/alpha" "$work/c/beta" "$work/zoxide"
cp "$root"/shell/tavo.{bash,zsh,fish,sh,elv,xsh} "$work/prefix/share/tavo/"
mkdir -p "$work/prefix/share/elvish/lib"
cp "$root/shell/tavo.elv" "$work/prefix/share/elvish/lib/"
ln -s "$tavo" "$work/prefix/bin/tavo"
export HOME=$work/c TAVO_DRIVES="C:=$work/c;Z:=/" _ZO_DATA_DIR=$work/zoxide TMPDIR=$work
unset TAVO_CD_FILE TAVO_DIRS TAVO_RECORD PROMPT_COMMAND
if [ $have_zoxide = 1 ]; then zoxide add "$work/c/alpha"; zoxide add "$work/c/beta"; fi

# script SHELL KIND: the lines of one script.
script() {
    local shell=$1 kind=$2 i
    case $kind:$shell in
    function:bash | bare:bash | load:bash) echo ". $work/prefix/share/tavo/tavo.bash" ;;
    function:elvish | bare:elvish | load:elvish) echo "use tavo" ;;
    function:xonsh | bare:xonsh | load:xonsh) echo "source $work/prefix/share/tavo/tavo.xsh" ;;
    function:zsh | bare:zsh | load:zsh | function:fish | bare:fish | load:fish)
        echo "source $work/prefix/share/tavo/tavo.$shell" ;;
    function:* | bare:* | load:*) echo ". $work/prefix/share/tavo/tavo.sh" ;;
    esac
    case $kind in
    zoxide | zload) [ "$shell" = fish ] && echo "zoxide init fish --hook pwd | source" || echo "eval \"\$(zoxide init $shell --hook pwd)\"" ;;
    esac
    echo "cd $work/c"
    for ((i = 0; i < n; i++)); do
        local dir=alpha
        ((i % 2)) && dir=beta
        case $kind:$shell in
        function:elvish) printf "tavo:tavo 'C:\\%s'\n" "${dir^^}" ;;
        function:xonsh) printf "tavo C:\\%s\n" "${dir^^}" ;;
        function:*) printf "tavo 'C:\\%s'\n" "${dir^^}" ;;
        bare:elvish) printf "%s 'C:\\%s'\n" "$tavo" "${dir^^}" ;;
        bare:xonsh) printf "%s C:\\%s\n" "$tavo" "${dir^^}" ;;
        bare:*) printf "command %s 'C:\\%s'\n" "$tavo" "${dir^^}" ;;
        zoxide:*) echo "z $dir" ;;
        esac
    done
}

# The processor time of this shell's finished children, in µs, into REPLY (builtin `times`;
# its second line is the children's user and system time, as 1m2.345s).
child_cpu() {
    local user sys total=0 t m
    times >"$work/times"
    { read -r _; read -r user sys; } <"$work/times"
    for t in "$user" "$sys"; do
        m=${t%%m*} t=${t#*m} t=${t%s}
        total=$((total + m * 60000000 + 10#${t%.*} * 1000000 + 10#${t#*.} * 1000))
    done
    REPLY=$total
}

run() {  # run SHELL FILE: one run of a script: "wall cpu", in µs
    local start=$EPOCHREALTIME cpu
    child_cpu
    cpu=$REPLY
    case $1 in
    bash) bash --norc --noprofile -i <"$2" >/dev/null 2>&1 ;;
    zsh) zsh -f "$2" >/dev/null 2>&1 ;;
    fish) fish --no-config "$2" >/dev/null 2>&1 ;;
    busybox) busybox sh "$2" >/dev/null 2>&1 ;;
    bash-posix) bash --posix "$2" >/dev/null 2>&1 ;;
    elvish) XDG_DATA_DIRS=$work/prefix/share elvish -norc "$2" >/dev/null 2>&1 ;;
    xonsh) xonsh --no-rc "$2" >/dev/null 2>&1 ;;
    *) "$1" "$2" >/dev/null 2>&1 ;;
    esac
    local end=$EPOCHREALTIME
    child_cpu
    echo "$((${end/./} - ${start/./})) $((REPLY - cpu))"
}

# stats VALUES...: "median (min-max)" of per-change figures given in ns.
stats() {
    printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END {
        m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%.3f (%.3f-%.3f)", m / 1e6, v[1] / 1e6, v[NR] / 1e6 }'
}

printf 'N = %d changes per script, K = %d rounds; ms per change, median (range)\n' "$n" "$k"
printf '%-16s %-22s %-22s %-22s %-22s\n' shell "function - bare" "through the function" "bare program" "zoxide z"
for shell in ${shells:-bash zsh fish dash ksh mksh yash posh busybox bash-posix elvish xonsh}; do
    command -v "${shell%-posix}" >/dev/null || { echo "$shell not installed: skipped"; continue; }
    # zoxide's hook is measured in bash, zsh and fish.
    kinds="function bare load"
    case $shell in bash | zsh | fish) [ $have_zoxide = 1 ] && kinds="$kinds zoxide zload" ;; esac
    for kind in $kinds; do script "$shell" "$kind" >"$work/$shell.$kind"; done
    rm -f "$work"/figures.*
    for ((round = 0; round < k; round++)); do
        rm -f "$work/c/TAVO.DAT"
        # shellcheck disable=SC2034  # read through the name reference t below
        declare -A wall=() cpu=()
        for kind in $kinds; do
            read -r "wall[$kind]" "cpu[$kind]" < <(run "$shell" "$work/$shell.$kind")
        done
        # µs per script over N changes: ns per change is 1000 * µs / N.
        for clock in wall cpu; do
            declare -n t=$clock
            # shellcheck disable=SC2004  # the keys are names, not variables
            {
                echo $((1000 * (${t[function]} - ${t[bare]}) / n)) >&3
                echo $((1000 * (${t[function]} - ${t[load]}) / n)) >&4
                echo $((1000 * (${t[bare]} - ${t[load]}) / n)) >&5
                [ -n "${t[zoxide]-}" ] && echo $((1000 * (${t[zoxide]} - ${t[zload]}) / n)) >&6
            } 3>>"$work/figures.$clock.extra" 4>>"$work/figures.$clock.fn" \
                5>>"$work/figures.$clock.bare" 6>>"$work/figures.$clock.z"
            unset -n t
        done
        unset wall cpu
    done
    for clock in wall cpu; do
        row=()
        for column in extra fn bare z; do
            mapfile -t values <"$work/figures.$clock.$column"
            if [ ${#values[@]} -gt 0 ]; then row+=("$(stats "${values[@]}")"); else row+=(-); fi
        done
        printf '%-16s %-22s %-22s %-22s %-22s\n' "$shell $clock" "${row[@]}"
    done
done
