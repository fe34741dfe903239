#!/usr/bin/env bash
# The history on file systems whose time stamps are whole seconds, each made on a loop
# device of its own: ext4 with 128-byte inodes, and FAT where the kernel has it. On each,
# the concurrency sweep in two shapes (8 x 100 and 32 x 50, more copies than the history
# holds) and a change made while a run waits for the lock, in the second of the run's
# listing (--unmoved: the directory's times must have stayed as they were at least once).
# Needs root, mkfs and a loop device; skipped (status 77) where no file system could be
# made and mounted. Everything made is unmounted and removed on every way out.
# Usage: coarse_stamps.sh HISTORY_SWEEP TAVO
set -uo pipefail
sweep=$1 tavo=$2
skip() {
    echo "skipped: $*"
    exit 77
}
[ "$(id -u)" -eq 0 ] || skip "needs root (loop devices, mount)"
command -v mount >/dev/null && command -v umount >/dev/null || skip "no mount"
work=$(mktemp -d "${TMPDIR:-/tmp}/tavo-coarse.XXXXXX")
mounted=()
cleanup() {
    for dir in "${mounted[@]}"; do
        umount "$dir" 2>/dev/null || umount -l "$dir"
    done
    rm -rf -- "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

tried=0 failed=0
# on NAME MKFS [ARG...]: makes the file system, mounts it and runs the sweeps there.
on() {
    local name=$1 image=$work/$1.img dir=$work/$1
    shift
    if ! command -v "$1" >/dev/null; then
        echo "$name: no $1, not tried"
        return
    fi
    truncate -s 64M "$image"
    if ! "$@" "$image" >/dev/null 2>&1; then
        echo "$name: $1 failed, not tried"
        return
    fi
    mkdir "$dir"
    if ! mount -o loop "$image" "$dir" 2>/dev/null; then
        echo "$name: does not mount here (no loop device, or no such file system), not tried"
        return
    fi
    mounted+=("$dir")
    tried=$((tried + 1))
    echo "$name:"
    for run in "concurrency $tavo 8x100" "concurrency $tavo 32x50" \
        "change-while-waiting $tavo --unmoved"; do
        # shellcheck disable=SC2086  # the words of the run
        TMPDIR=$dir timeout 120 "$sweep" $run || failed=$((failed + 1))
    done
}
on ext4-128 mkfs.ext4 -q -F -I 128
on vfat mkfs.vfat
[ "$tried" -gt 0 ] || skip "no file system with coarse time stamps could be made and mounted"
echo "$tried file system(s), $failed sweep(s) failed"
[ "$failed" -eq 0 ]
