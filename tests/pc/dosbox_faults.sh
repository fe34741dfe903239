#!/usr/bin/env bash
# TAVO.EXE meeting the faults of a real DOS that DOSBox never makes, raised from inside
# its own DOS calls by the resident FAULT.EXE: INT 24h for not ready, write-protected,
# write fault, read fault and a general failure, answered Retry or "Exit program" in the
# " Hardware Problem " window (keys from KEYS.EXE; the screen as the window showed it,
# copied by FAULT.EXE at the first key read); the plain-text question when no window can
# be opened (PCHARD.EXE, its heap used up); and a write of fewer bytes than asked, which
# is how DOS reports a full disk (to the history, and to standard output in a file). Every run changes from C:\WORK\ALPHA to C:\WORK\BETA
# with the same history; REF is the run without a fault that a retried one must equal
# (standard output and C:\TAVO.DAT byte for byte).
# Usage: dosbox_faults.sh DOS_BUILD_DIR
# Exit status 77 (skipped) when dosbox or the programs are missing.
set -u
export LC_ALL=C  # the copied screen holds code-page 437 bytes
. "$(dirname "$0")/dosbox_lib.sh"
dos_dir=$1
need_dos_programs "$dos_dir" TAVO KEYS FAULT PCHARD

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/c
mkdir -p "$root/WORK/ALPHA" "$root/WORK/BETA" "$root/R"
cp "$dos_dir/TAVO.EXE" "$dos_dir/KEYS.EXE" "$dos_dir/FAULT.EXE" "$dos_dir/PCHARD.EXE" "$root/"
three=$(printf '3 1\r\nC:\\WORK\\ALPHA\r\nC:\\WORK\\BETA\r\nC:\\WORK\\GAMMA\r\n')
printf '%s' "$three" > "$root/THREE.DAT"

# name|FAULT.EXE's arguments|keys|program|what must follow|the message the question shows
# retry: as REF; exit: status 7, the history kept (in C:\TAVO.DAT or its old copy);
# short: a failure reported, the history as it was and nothing left beside it; cut: the
# banner on standard output (a file) cut where DOS stopped, nothing of it written again.
cases='REF|OFF||TAVO|ref|
NR3D|3D 1 NR|R|TAVO|retry|Drive C is not ready!
WP3C|3C 1 WP|E|TAVO|exit|Drive C is write-protected!
WF40|40 1 WF|R|TAVO|retry|Write error!
RF3F|3F 1 RF|E|TAVO|exit|Read error!
GF3B|3B 1 GF 2|R E|TAVO|exit|Misc. reading problem!
GF40|40 1 GF|ENTER|TAVO|retry|Misc. writing problem!
SHORT1|40 1 SHORT||TAVO|short|
SHORTOUT|40,1 1 SHORT||TAVO|cut|
TEXT|3C 1 NR|R|PCHARD|text|Drive C is not ready!
TEXTE|3C 1 NR|E|PCHARD|exit|Drive C is not ready!'

{
    printf '@echo off\r\n'
    while IFS='|' read -r name fault keys program expect message; do
        printf 'cd \\WORK\\ALPHA\r\ncopy C:\\THREE.DAT C:\\TAVO.DAT > NUL\r\n'
        printf 'if exist C:\\TAVO.TMP del C:\\TAVO.TMP\r\n'
        [ -z "$keys" ] || printf 'C:\\KEYS.EXE %s\r\n' "$keys"
        printf 'C:\\FAULT.EXE %s\r\n' "$fault"
        if [ "$program" = TAVO ]; then
            printf 'C:\\TAVO.EXE C:\\WORK\\BETA > C:\\R\\%s.OUT\r\n' "$name"
        else
            printf 'C:\\%s.EXE > C:\\R\\%s.OUT\r\n' "$program" "$name"
        fi
        printf 'set RC=0\r\n'
        for n in 1 2 3 4 5 6 7 8 9; do
            printf 'if errorlevel %d set RC=%d\r\n' "$n" "$n"
        done
        printf 'echo %%RC%% > C:\\R\\%s.RC\r\n' "$name"
        printf 'C:\\FAULT.EXE /D > C:\\R\\%s.SCR\r\n' "$name"
        printf 'C:\\FAULT.EXE OFF\r\n'
        printf 'cd > C:\\R\\%s.CD\r\n' "$name"
        printf 'if exist C:\\TAVO.DAT copy C:\\TAVO.DAT C:\\R\\%s.DAT > NUL\r\n' "$name"
        printf 'if exist C:\\TAVO.TMP copy C:\\TAVO.TMP C:\\R\\%s.TMP > NUL\r\n' "$name"
    done <<< "$cases"
    printf 'echo done > C:\\R\\DONE.TXT\r\n'
} > "$root/RUN.BAT"

run_dosbox "$root" RUN.BAT "$work"
if [ ! -f "$root/R/DONE.TXT" ]; then
    echo "FAIL: the batch file did not run to its end in DOSBox"
    tail -20 "$work/dosbox.log"
    ls "$root/R"
    exit 1
fi

failures=0
fail() {
    echo "FAIL $1: $2"
    failures=$((failures + 1))
}
text() { [ -f "$root/R/$1" ] && tr -d '\r' < "$root/R/$1" | sed 's/ *$//'; }
same_file() { [ -f "$root/R/$1" ] && cmp -s "$root/R/$1" "$2"; }

while IFS='|' read -r name fault keys program expect message; do
    rc=$(text "$name.RC")
    report=$(text "$name.SCR")
    first=$(head -1 <<< "$report")
    screen=$(tail -n +2 <<< "$report")
    echo "$name: status $rc; $first"
    case $expect in
    ref)
        [ "$rc" = 0 ] && [ "$(text REF.CD)" = 'C:\WORK\BETA' ] || fail REF "status $rc"
        [ "$first" = 'counted 0 raised 0 replies' ] || fail REF "a fault was made: $first"
        ;;
    retry)
        [ "$rc" = 0 ] || fail "$name" "status $rc after Retry"
        cmp -s "$root/R/$name.OUT" "$root/R/REF.OUT" || fail "$name" "output differs from REF"
        same_file "$name.DAT" "$root/R/REF.DAT" || fail "$name" "history differs from REF"
        [ ! -f "$root/R/$name.TMP" ] || fail "$name" "C:\\TAVO.TMP left"
        ;;
    exit)
        [ "$rc" = 7 ] || fail "$name" "status $rc, not 7, after Exit program"
        if [ "$program" = TAVO ]; then
            same_file "$name.DAT" "$root/THREE.DAT" || same_file "$name.TMP" "$root/THREE.DAT" ||
                fail "$name" "the old history is neither in C:\\TAVO.DAT nor in C:\\TAVO.TMP"
        else
            ! grep -q created "$root/R/$name.OUT" || fail "$name" "went on after Exit program"
        fi
        ;;
    short)
        [ "$rc" != 0 ] || fail "$name" "a short write reported as success"
        grep -q '\*\*\*' "$root/R/$name.OUT" || fail "$name" "no failure message"
        same_file "$name.DAT" "$root/THREE.DAT" || fail "$name" "history not as it was"
        [ ! -f "$root/R/$name.TMP" ] || fail "$name" "C:\\TAVO.TMP left"
        [[ $first == 'counted 1 raised 0'* ]] || fail "$name" "not one write made short: $first"
        ;;
    cut)
        # The banner, 53 bytes, is the first write: DOS takes 26 of them.
        [ "$(wc -c < "$root/R/REF.OUT")" -ge 53 ] &&
            cmp -s "$root/R/$name.OUT" <(head -c 26 "$root/R/REF.OUT") ||
            fail "$name" "standard output is not the first half of the banner alone"
        [[ $first == *' raised 0 replies' ]] || fail "$name" "INT 24h raised: $first"
        ;;
    text)
        [ "$rc" = 0 ] && grep -q created "$root/R/$name.OUT" || fail "$name" "status $rc after Retry"
        grep -q 'Select: Retry, Exit program?' <<< "$screen" || fail "$name" "no text question"
        ;;
    esac
    if [ -n "$message" ]; then
        # Each Retry answered 1, the last "Exit program" 3 (fail).
        replies=
        for key in $keys; do
            case $key in R | ENTER) replies+=" 1" ;; E) replies+=" 3" ;; esac
        done
        [[ $first == *" raised $(wc -w <<< "$keys") replies$replies" ]] ||
            fail "$name" "not raised and answered as the keys say: $first"
        grep -qF "$message" <<< "$screen" || fail "$name" "the question does not say: $message"
        grep -q 'Hardware Problem' <<< "$screen" || fail "$name" "no Hardware Problem title"
        if [ "$expect" != text ] && [ "$program" = TAVO ]; then
            grep -q 'Retry.*Exit program' <<< "$screen" || fail "$name" "no buttons"
            grep -q 'Select:' <<< "$screen" && fail "$name" "the text question instead of the window"
        fi
    fi
done <<< "$cases"

count=$(grep -c . <<< "$cases")
if [ "$failures" -gt 0 ]; then
    echo "$failures failures in $count cases"
    exit 1
fi
echo "$count cases: TAVO.EXE answers the faults of DOS"
