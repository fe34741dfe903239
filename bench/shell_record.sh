#!/usr/bin/env bash
# Cost of the shell functions' recording opt-in (TAVO_RECORD=1), per directory step, in
# each real shell: a script of N steps run with the opt-in off and on, side by side with
# hyperfine; the difference of the means over N is the cost of one step.
#   same:   N times `cd .` (bash: then a prompt); the directory does not change
#   change: N steps alternating between two directories; each is recorded (tavo /A)
# bash runs interactive (stdin is the script), so PROMPT_COMMAND runs at every prompt.
# The history lives on drive C:, a temporary directory (TMPDIR, or the -d argument).
# Usage: bench/shell_record.sh [-d DIR] [path/to/tavo]     (default: build/tavo)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
base=${TMPDIR:-/tmp}
if [ "${1-}" = -d ]; then base=$2; shift 2; fi
tavo=$(realpath "${1:-$root/build/tavo}")
command -v hyperfine >/dev/null || { echo "bench: hyperfine is needed" >&2; exit 1; }
n_same=1000 n_change=400

work=$(mktemp -d "$base/tavo-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/prefix/share/tavo" "$work/prefix/bin" "$work/c/a" "$work/c/b"
cp "$root"/shell/tavo.{bash,zsh,fish} "$work/prefix/share/tavo/"
ln -s "$tavo" "$work/prefix/bin/tavo"
export HOME=$work TAVO_DRIVES="C:=$work/c;Z:=/"
unset TAVO_CD_FILE TAVO_DIRS TAVO_RECORD PROMPT_COMMAND

for kind in same change; do
    n=n_$kind
    for ((i = 0; i < ${!n}; i++)); do
        if [ $kind = same ]; then echo "cd ."; elif ((i % 2)); then echo "cd $work/c/b"; else echo "cd $work/c/a"; fi
    done >"$work/$kind.steps"
done

printf '%-6s %-7s %6s %12s %12s %14s\n' shell steps N "off (ms)" "on (ms)" "per step (µs)"
for shell in bash zsh fish; do
    command -v "$shell" >/dev/null || { echo "$shell not installed: skipped"; continue; }
    for kind in same change; do
        n=n_$kind
        for mode in off on; do
            script=$work/$shell.$kind.$mode
            {
                [ $mode = on ] && if [ $shell = fish ]; then echo "set -g TAVO_RECORD 1"; else echo "TAVO_RECORD=1"; fi
                if [ $shell = bash ]; then echo ". $work/prefix/share/tavo/tavo.bash"; else echo "source $work/prefix/share/tavo/tavo.$shell"; fi
                echo "cd $work/c"
                cat "$work/$kind.steps"
            } >"$script"
        done
        case $shell in
        bash) run="bash --norc --noprofile -i <%s 2>/dev/null" ;;
        zsh) run="zsh -f %s" ;;
        fish) run="fish --no-config %s" ;;
        esac
        rm -f "$work/c/TAVO.DAT"
        # shellcheck disable=SC2059
        hyperfine --warmup 2 --runs 10 --style none --export-csv "$work/result.csv" \
            "$(printf "$run" "$work/$shell.$kind.off")" "$(printf "$run" "$work/$shell.$kind.on")" >/dev/null
        # Rows: off, then on; the fourth column is the median in seconds.
        awk -F, -v shell=$shell -v kind=$kind -v n=${!n} 'NR == 2 { off = $4 } NR == 3 { on = $4 }
            END { printf "%-6s %-7s %6d %12.1f %12.1f %14.1f\n", shell, kind, n, off * 1e3, on * 1e3, (on - off) / n * 1e6 }' \
            "$work/result.csv"
    done
done
