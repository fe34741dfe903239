#!/usr/bin/env bash
# The zip for Windows, made with cpack -G ZIP from the build tree: exactly tavo.exe (a
# Windows console program), tavo.cmd and TAVO.TXT in one top folder, the two text files
# with CR LF line ends only. Usage: package_zip.sh CPACK BUILD_DIR WINDOWS_BUILD_DIR
# Exit status 77 (skipped) where tavo.exe is not built or unzip is missing.
set -u
cpack=$1 build=$2 win_dir=$3
[ -f "$win_dir/tavo.exe" ] || { echo "tavo.exe is not built: skipped"; exit 77; }
command -v unzip > /dev/null || { echo "unzip is not installed: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! (cd "$build" && "$cpack" -G ZIP -B "$work/out") > "$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAIL: cpack -G ZIP"
    exit 1
fi
zip=$(find "$work/out" -maxdepth 1 -name 'tavo-*-windows-x86_64.zip')
[ -n "$zip" ] || { echo "FAIL: no zip in $(ls "$work/out")"; exit 1; }
failures=0
fail() { echo "FAIL: $1"; failures=$((failures + 1)); }
names=$(unzip -Z1 "$zip" | sort)
top=$(basename "$zip" .zip)
expected=$(printf '%s/TAVO.TXT\n%s/tavo.cmd\n%s/tavo.exe\n' "$top" "$top" "$top")
[ "$names" = "$expected" ] || fail "the zip holds: $names"
(cd "$work" && unzip -q "$zip")
[ "$(head -c 2 "$work/$top/tavo.exe")" = MZ ] || fail "tavo.exe is not an MZ program"
cmp -s "$work/$top/tavo.exe" "$win_dir/tavo.exe" || fail "tavo.exe is not the one built"
for text in TAVO.TXT tavo.cmd; do
    file=$work/$top/$text
    [ -s "$file" ] || { fail "$text is empty"; continue; }
    lines=$(tr -cd '\n' < "$file" | wc -c)
    crlf=$(grep -c $'\r$' "$file")
    [ "$lines" -eq "$crlf" ] || fail "$text: $crlf of $lines lines end in CR LF"
done
grep -q 'TAVO' "$work/$top/TAVO.TXT" || fail "TAVO.TXT is not the manual"
# No lone CR in the manual either: every CR is followed by LF.
[ "$(tr -cd '\r' < "$work/$top/TAVO.TXT" | wc -c)" -eq "$(tr -cd '\n' < "$work/$top/TAVO.TXT" | wc -c)" ] ||
    fail "TAVO.TXT holds a CR without LF"
[ "$failures" -eq 0 ] || exit 1
echo "the zip holds tavo.exe, tavo.cmd and TAVO.TXT with CR LF line ends"
