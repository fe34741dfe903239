#!/usr/bin/env bash
# Times the everyday commands side by side in one run, with hyperfine:
#   tavo DIR (change and record into a full 23-entry history), tavo /B, tavo /A with
#   nothing to change, each against a minimal dynamically linked C++ program and against
#   `zoxide add DIR`; then the peak memory (maximum resident set) of each command.
# Usage: [TMPDIR=dir] bench/commands.sh [path/to/tavo]   (default: build/tavo; the history
# and the directories are made under TMPDIR, so its filesystem sets the cost of fsync)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tavo=$(realpath "${1:-$root/build/tavo}")
for tool in hyperfine zoxide g++ /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is needed (see .ci/deps)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tavo-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
home=$work/home
mkdir -p "$home"/d{01..30} "$work/zoxide"
printf 'int main() { return 0; }\n' >"$work/minimal.cpp"
g++ -O2 -o "$work/minimal" "$work/minimal.cpp"

export HOME=$home TAVO_DRIVES="C:=$home;Z:=/" _ZO_DATA_DIR=$work/zoxide
unset TAVO_CD_FILE TAVO_DIRS
cd "$home/d02"
# A full history: 23 entries, most recent first.
{
    printf '23 1\r\n'
    for i in $(seq -w 1 23); do printf 'C:\\D%s\r\n' "$i"; done
} >"$home/TAVO.DAT"
for i in $(seq -w 1 30); do zoxide add "$home/d$i"; done

hyperfine -N --warmup 20 --min-runs 200 --style basic \
    -n minimal "$work/minimal" \
    -n "zoxide add DIR" "zoxide add $home/d01" \
    -n "tavo DIR" "$tavo C:\\\\D01" \
    -n "tavo /B" "$tavo /B" \
    --export-json "$work/change.json" >/dev/null
# /A with nothing to change: the current directory already heads the history.
cd "$home/d01"
"$tavo" /A >/dev/null
hyperfine -N --warmup 20 --min-runs 200 --style basic \
    -n minimal "$work/minimal" \
    -n "tavo /A (unchanged)" "$tavo /A" \
    --export-json "$work/add.json" >/dev/null
# Medians, and each command against the minimal program and zoxide of the same run.
python3 - "$work/change.json" "$work/add.json" <<'PY'
import json, statistics, sys
print("| command | median (µs) | × minimal | × zoxide add |")
print("|---|---|---|---|")
for name in sys.argv[1:]:
    results = {r["command"]: statistics.median(r["times"]) * 1e6 for r in json.load(open(name))["results"]}
    minimal, zoxide = results["minimal"], results.get("zoxide add DIR")
    for command, median in results.items():
        if command == "minimal" and name != sys.argv[1]:
            continue
        versus_zoxide = f"{median / zoxide:.2f}" if zoxide else ""
        print(f"| {command} | {median:.0f} | {median / minimal:.2f} | {versus_zoxide} |")
PY

echo
echo "| command | peak memory (KiB) |"
echo "|---|---|"
for cmd in "$work/minimal" "zoxide add $home/d01" "$tavo C:\\D01" "$tavo /B" "$tavo /A" "$tavo"; do
    /usr/bin/time -f '%M' -o "$work/peak" $cmd >/dev/null 2>&1 || true
    kib=$(tail -n 1 "$work/peak")
    label=${cmd//"$work/"/}
    label=${label//"$tavo"/tavo}
    echo "| ${label//"$home"/HOME} | $kib |"
done
