#!/usr/bin/env bash
# Times the everyday commands side by side in one run, with hyperfine:
#   tavo DIR (change and record into a full 23-entry history), tavo /B, tavo with no
#   arguments, tavo /A with nothing to change, each against the machine's floor (a static
#   `int main(){}`), a minimal dynamically linked C++ program, a small static C program
#   doing the same file work as tavo DIR (take the directory lock, rename the history away,
#   create the new one, write it, fsync, unlink the old one: on a disk the fsync's own cost
#   cancels out in that ratio) and `zoxide add DIR`; then the peak memory (maximum resident
#   set) of each command.
# Usage: [TMPDIR=dir] bench/commands.sh [path/to/tavo]   (default: build/tavo; the history
# and the directories are made under TMPDIR, so its filesystem sets the cost of fsync)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tavo=$(realpath "${1:-$root/build/tavo}")
for tool in hyperfine zoxide g++ gcc /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is needed (see .ci/deps)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tavo-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
home=$work/home
mkdir -p "$home"/d{01..30} "$work/zoxide"
printf 'int main() { return 0; }\n' >"$work/minimal.cpp"
g++ -O2 -o "$work/minimal" "$work/minimal.cpp"
printf 'int main() { return 0; }\n' >"$work/floor.c"
gcc -O2 -static -o "$work/floor" "$work/floor.c"
# The file work of a history rewrite, and nothing else.
cat >"$work/reference.c" <<'C'
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>
int main(int argc, char **argv)
{
    char dat[4096], tmp[4096], buf[8192];
    snprintf(dat, sizeof dat, "%s/TAVO.DAT", argv[1]);
    snprintf(tmp, sizeof tmp, "%s/TAVO.TMP", argv[1]);
    int dir = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (argc != 2 || dir < 0 || flock(dir, LOCK_EX) != 0 || rename(dat, tmp) != 0)
        return 1;
    int out = open(dat, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    int in = open(tmp, O_RDONLY | O_CLOEXEC);
    ssize_t n = in < 0 ? -1 : read(in, buf, sizeof buf);
    if (out < 0 || n < 0 || write(out, buf, (size_t)n) != n || fsync(out) != 0)
        return 1;
    close(out);
    close(in);
    unlink(tmp);
    close(dir);
    return 0;
}
C
gcc -O2 -static -o "$work/reference" "$work/reference.c"

export HOME=$home TAVO_DRIVES="C:=$home;Z:=/" _ZO_DATA_DIR=$work/zoxide
unset TAVO_CD_FILE TAVO_DIRS
cd "$home/d02"
# A full history: 23 entries, most recent first.
{
    printf '23 1\r\n'
    for i in $(seq -w 1 23); do printf 'C:\\D%s\r\n' "$i"; done
} >"$home/TAVO.DAT"
mkdir -p "$work/reference-history"
cp "$home/TAVO.DAT" "$work/reference-history/TAVO.DAT"
for i in $(seq -w 1 30); do zoxide add "$home/d$i"; done

# Each set of commands in 10 rounds of 20 runs (after 2 warm-ups), all of them in every round,
# so that a change in the machine's load falls on all alike; the medians are over the 200.
rounds() {
    local set=$1
    shift
    for round in $(seq 10); do
        hyperfine -N --warmup 2 --runs 20 --style none "$@" \
            --export-json "$work/$set.$round.json" >/dev/null 2>&1
    done
}
rounds change \
    -n "static floor" "$work/floor" \
    -n minimal "$work/minimal" \
    -n "reference file work" "$work/reference $work/reference-history" \
    -n "zoxide add DIR" "zoxide add $home/d01" \
    -n "tavo DIR" "$tavo C:\\\\D01" \
    -n "tavo /B" "$tavo /B" \
    -n "tavo (no arguments)" "$tavo"
# /A with nothing to change: the current directory already heads the history.
cd "$home/d01"
"$tavo" /A >/dev/null
rounds add \
    -n "static floor" "$work/floor" \
    -n "tavo /A (unchanged)" "$tavo /A"
# Medians, and each command against the floor, the reference and zoxide of the same run.
python3 - "$work" <<'PY'
import glob, json, statistics, sys
print("| command | median (µs) | × static floor | × reference file work | × zoxide add |")
print("|---|---|---|---|---|")
for first, name in enumerate(["change", "add"]):
    times = {}
    for file in sorted(glob.glob(f"{sys.argv[1]}/{name}.*.json")):
        for r in json.load(open(file))["results"]:
            times.setdefault(r["command"], []).extend(r["times"])
    results = {command: statistics.median(t) * 1e6 for command, t in times.items()}
    floor = results["static floor"]
    reference, zoxide = results.get("reference file work"), results.get("zoxide add DIR")
    for command, median in results.items():
        if command == "static floor" and first:
            continue
        ratio = lambda base: f"{median / base:.2f}" if base else ""
        print(f"| {command} | {median:.0f} | {ratio(floor)} | {ratio(reference)} | {ratio(zoxide)} |")
PY

echo
echo "| command | peak memory (KiB) |"
echo "|---|---|"
for cmd in "$work/floor" "$work/minimal" "zoxide add $home/d01" "$tavo C:\\D01" "$tavo /B" "$tavo /A" "$tavo"; do
    /usr/bin/time -f '%M' -o "$work/peak" $cmd >/dev/null 2>&1 || true
    kib=$(tail -n 1 "$work/peak")
    label=${cmd//"$work/"/}
    label=${label//"$tavo"/tavo}
    echo "| ${label//"$home"/HOME} | $kib |"
done
