#!/usr/bin/env bash
# The same scenarios through TAVO.EXE in DOSBox and through the emulated build, compared:
# standard output (DOS writes CR LF where the host writes LF: the CRs are dropped before
# the comparison), the exit status, the current directory afterwards and C:\TAVO.DAT byte
# for byte. Usage: dosbox_scenarios.sh HOST_TAVO DOS_BUILD_DIR PTY_RUN
#
# Both builds get the same drives C: and D: (fixtures with upper-case 8.3 names, as DOSBox
# 0.74 has no long names), in the same state before each scenario. Where the builds differ
# (the first is checked as a difference, scenario SEARCH; the test bridges the others):
# - the program search of /C:prog: DOS looks in the current directory first, then along
#   PATH, trying .COM, then .EXE; the emulated DOS looks along PATH only (scenario SEARCH);
# - the path-changer is PCHG.EXE on DOS and the shell script pchg on the host: both change
#   to the directory named relative to the current one;
# - /S reads keys from the BIOS buffer, filled by KEYS.EXE beforehand, on DOS; from a
#   pseudo-terminal on the host;
# - DOS keeps every drive's current directory itself; on the host they are carried from
#   run to run in TAVO_DIRS, from the hand-off file, as the shell functions do;
# - DOS ends output lines with CR LF;
# - DOS names are 8.3 names in capitals; the host's are as on disk (hence the fixtures).
# Exit status 77 (skipped) when dosbox or TAVO.EXE is missing.
set -u
. "$(dirname "$0")/dosbox_lib.sh"
. "$(dirname "$0")/scenarios_lib.sh"
host_tavo=$1
dos_dir=$2
pty_run=$3

need_dos_programs "$dos_dir" TAVO KEYS PCHG

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dos_root=$work/dos
host_root=$work/host
dos_d=$work/dos_d
host_d=$work/host_d
results=$work/results
mkdir -p "$results"

# The scenarios of DOS alone, after the shared ones: .COM before .EXE, files that are no
# programs named as path-changers, a name's trailing blanks, directories deep for DOS.
scenarios+='
COMEXE|\WORK\GAMMA|THREE||/C:PCHG C:\WORK\GAMMA\SUB
CHGBAT|\WORK\BETA|THREE||/C:X.BAT C:\WORK\ALPHA
CHGTXT|\WORK\BETA|THREE||/C:X.TXT C:\WORK\ALPHA
CHGDOT|\WORK\BETA|THREE||/C:X. C:\WORK\ALPHA
BLANKB|\WORK|BLANK||/B
DEEP64|\LEVEL01\LEVEL02\LEVEL03\LEVEL04\LEVEL05\LEVEL06\LEVEL07\ABCDE|none||
DEEP67|\LEVEL01\LEVEL02\LEVEL03\LEVEL04\LEVEL05\LEVEL06\LEVEL07\ABCDEFGH|none||
DEEP68|\LEVEL01\LEVEL02\LEVEL03\LEVEL04\LEVEL05\LEVEL06\LEVEL07\LEVEL08\A|none||
DEEP76|\LEVEL01\LEVEL02\LEVEL03\LEVEL04\LEVEL05\LEVEL06\LEVEL07\LEVEL08\LEVEL09\A|none||
DEEP80|\LEVEL01\LEVEL02\LEVEL03\LEVEL04\LEVEL05\LEVEL06\LEVEL07\LEVEL08\LEVEL09\ABCDE|none||
TODEEP64|\|none||C:\LEVEL01\LEVEL02\LEVEL03\LEVEL04\LEVEL05\LEVEL06\LEVEL07\ABCDE
TODEEP67|\|none||C:\LEVEL01\LEVEL02\LEVEL03\LEVEL04\LEVEL05\LEVEL06\LEVEL07\ABCDEFGH
TODEEP68|\|none||C:\LEVEL01\LEVEL02\LEVEL03\LEVEL04\LEVEL05\LEVEL06\LEVEL07\LEVEL08\A
TODEEP76|\|none||C:\LEVEL01\LEVEL02\LEVEL03\LEVEL04\LEVEL05\LEVEL06\LEVEL07\LEVEL08\LEVEL09\A
TODEEP80|\|none||C:\LEVEL01\LEVEL02\LEVEL03\LEVEL04\LEVEL05\LEVEL06\LEVEL07\LEVEL08\LEVEL09\ABCDE
ADDEEP80|\LEVEL01\LEVEL02\LEVEL03\LEVEL04\LEVEL05\LEVEL06\LEVEL07\LEVEL08\LEVEL09\ABCDE|THREE||/A'

make_drive "$dos_root"
make_drive "$host_root"
mkdir -p "$dos_d/DATA" "$host_d/DATA"
cp "$dos_dir/TAVO.EXE" "$dos_dir/KEYS.EXE" "$dos_root/"
cp "$dos_dir/PCHG.EXE" "$dos_root/BIN/"
# In the current directory of SEARCH: a program of the same name that fails (KEYS.EXE
# refuses the argument). DOS runs it; the host never looks there.
cp "$dos_dir/KEYS.EXE" "$dos_root/WORK/ALPHA/PCHG.EXE"
# In the current directory of COMEXE: PCHG.COM (PCHG.EXE under that name: DOS goes by
# the MZ signature) beside a PCHG.EXE that fails. DOS tries .COM first; the host looks
# along PATH only, where its pchg changes the same way.
cp "$dos_dir/PCHG.EXE" "$dos_root/WORK/GAMMA/PCHG.COM"
cp "$dos_dir/KEYS.EXE" "$dos_root/WORK/GAMMA/PCHG.EXE"
# In the current directory of CHGBAT, CHGTXT and CHGDOT: files named as path-changers
# that are no programs. Started, EXEC would run their text as machine code.
printf '@echo off\r\ncd \\\r\n' > "$dos_root/WORK/BETA/X.BAT"
printf 'Not a program.\r\n' > "$dos_root/WORK/BETA/X.TXT"
cp "$dos_root/WORK/BETA/X.TXT" "$dos_root/WORK/BETA/X"
make_host_changers "$host_root"
mkdir -p "$dos_root/R"

# ---- DOS: one batch file for all scenarios ---------------------------------------------
batch=$dos_root/RUN.BAT
{
    printf '@echo off\r\n'
    printf 'PATH C:\\BIN;Z:\\\r\n'
    while IFS='|' read -r name dir history keys args; do
        batch_scenario_state "copy" "$dir" "$history"
        [ -z "$keys" ] || printf 'C:\\KEYS.EXE %s\r\n' "$keys"
        printf 'C:\\TAVO.EXE %s > C:\\R\\%s.OUT\r\n' "$args" "$name"
        # DOSBox opens the file of a redirection on an `if` line even when the test fails,
        # so the status is gathered in a variable first.
        printf 'set RC=0\r\n'
        for n in 1 2 3 4 5 6 7 8 9; do
            printf 'if errorlevel %d set RC=%d\r\n' "$n" "$n"
        done
        printf 'echo %%RC%% > C:\\R\\%s.RC\r\n' "$name"
        batch_scenario_results "copy" "$name"
    done <<< "$scenarios"
    printf 'echo done > C:\\R\\DONE.TXT\r\n'
} > "$batch"

run_dosbox "$dos_root" RUN.BAT "$work" "$dos_d"
if [ ! -f "$dos_root/R/DONE.TXT" ]; then
    echo "FAIL: the batch file did not run to its end in DOSBox"
    tail -20 "$work/dosbox.log"
    ls "$dos_root/R"
    exit 1
fi

# ---- The host: the same scenarios one by one -------------------------------------------
run_host_scenarios "$host_tavo" "$host_root" "$host_d" "$results" "$pty_run" "$work"

# ---- The comparison --------------------------------------------------------------------
facts+='
COMEXE.CD|C:\WORK\GAMMA\SUB|PCHG.COM was not the one run
BLANKB.CD|C:\WORK\BETA|the trailing blank was not dropped
DEEP64.RC|0|exit status is not 0
DEEP67.RC|0|exit status is not 0
DEEP68.RC|0|exit status is not 0
DEEP76.RC|0|exit status is not 0
DEEP80.RC|0|exit status is not 0'
compare_scenarios DOS "$dos_root/R" "$results" "$work"
for name in CHGBAT CHGTXT CHGDOT; do
    [ "$(build_text "$dos_root/R/$name.RC")" = 3 ] && ! grep -q "return code" "$dos_root/R/$name.OUT" ||
        fail $name "not refused as a path-changer that cannot be run"
done
[ "$(build_text "$dos_root/R/TODEEP68.DAT" | sed -n 2p)" = 'C:\LEVEL01\LEVEL02\LEVEL03\LEVEL04\LEVEL05\LEVEL06\LEVEL07\LEVEL08\A' ] ||
    fail TODEEP68 "the new directory is not recorded whole"
report_scenarios "TAVO.EXE in DOSBox"
