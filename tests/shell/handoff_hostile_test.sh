#!/usr/bin/env bash
# The hand-off file of tavo.sh, in one real POSIX shell, when what is at its name changes
# under it: a cleaner of the temporary directory removes it and someone puts a symbolic link
# there (the next run must not write through it), or another local user's file (the next
# run must not take its directory). Either way the shell makes a file of its own anew and
# goes where its own run says. Needs root, for the other user (skips, 77, otherwise).
# Usage: handoff_hostile_test.sh SHELL PROGRAM SHELL_DIR
# shellcheck source-path=SCRIPTDIR/../support source=shell_test.sh
. "${BASH_SOURCE[0]%/*}/../support/shell_test.sh"
[ "$posix" = 1 ] || { echo "$shell: not a shell of tavo.sh"; exit 77; }
# posh keeps no file at a name from run to run (its test has no -O).
[ "$shell" = posh ] && { echo "posh: a file of its own for every run"; exit 77; }
[ "$(id -u)" -eq 0 ] && command -v useradd >/dev/null && command -v runuser >/dev/null ||
    { echo "not root: no other user to be"; exit 77; }
other=tavo-h$$
useradd --no-create-home --shell /usr/sbin/nologin "$other" 2>/dev/null || { echo "useradd failed"; exit 77; }
trap 'userdel "$other" 2>/dev/null; rm -rf -- "$work"' EXIT
chmod 755 "$work"
mkdir -p "$work/c/src" "$work/c/sub" "$work/d/work" "$work/tmp" "$work/out" "$work/lure"
chmod 1777 "$work/tmp"
export C="$work/c" OUT="$work/out" TMPDIR="$work/tmp" OTHER=$other LURE="$work/lure"
export TAVO_DRIVES="C:=$work/c;D:=$work/d"
unset TAVO_DIRS TAVO_RECORD
# A file of the victim's own, which a run through the link would empty and overwrite.
echo keep >"$work/out/victim"
cat >"$work/script" <<BODY
. "$shell_dir/tavo.sh"
cd "\$C"
tavo 'C:\\SRC' >/dev/null; printf '%s' "\$PWD" >"\$OUT/first"
# The name now a link to a file of the victim's.
first=\$__tavo_file
rm -f -- "\$first"; ln -s -- "\$OUT/victim" "\$first"
tavo 'C:\\SUB' >/dev/null; printf '%s' "\$PWD" >"\$OUT/after_link"
[ "\$__tavo_file" != "\$first" ] && echo new >"\$OUT/new_after_link"
# The name now another user's file, which names a directory of the other user's choosing.
second=\$__tavo_file
rm -f -- "\$second"
runuser -u "\$OTHER" -- sh -c 'printf "%s\n" "\$1" >"\$2" && chmod 666 "\$2"' _ "\$LURE" "\$second"
tavo 'C:\\SRC' >/dev/null; printf '%s' "\$PWD" >"\$OUT/after_other"
[ "\$__tavo_file" != "\$second" ] && echo new >"\$OUT/new_after_other"
rm -f -- "\$first" "\$second"
BODY
(cd "$work" && timeout 60 "${run[@]}" "$work/script") </dev/null >"$work/log" 2>&1

failures=0
expect first "$work/c/src" "first run"
expect after_link "$work/c/sub" "a run after the file became a link"
expect after_other "$work/c/src" "a run after the file became another user's"
expect new_after_link new "a new file after the link"
expect new_after_other new "a new file after the other user's"
expect victim keep "the file behind the link left as it was"
if [ -n "$(ls -A -- "$work/tmp")" ]; then
    echo "$shell: files left behind: $(ls -A -- "$work/tmp")"
    failures=$((failures + 1))
fi
if [ "$failures" -ne 0 ]; then
    echo "--- shell output"; cat -- "$work/log"
    exit 1
fi
echo "$shell: a link or another user's file at the hand-off's name is never used"
