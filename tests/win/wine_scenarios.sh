#!/usr/bin/env bash
# The scenarios of the DOSBox comparison (tests/pc/scenarios_lib.sh) through tavo.exe under
# Wine, from cmd.exe through tavo.cmd (one batch file), and through the emulated build,
# compared: standard output (Windows writes CR LF: the CRs are dropped before the
# comparison), the exit status, the current directory afterwards and C:\TAVO.DAT byte for
# byte. Usage: wine_scenarios.sh HOST_TAVO WINDOWS_BUILD_DIR PREFIX TAVO_CMD PTY_RUN
#
# Where the builds differ (the first is checked as a difference, scenario SEARCH; the test
# bridges the others):
# - the program search of /C:prog: Windows looks in the current directory first, then along
#   PATH, with the extensions of PATHEXT; the emulated DOS looks along PATH only;
# - the path-changer is the batch file PCHG.CMD on Windows and the shell script pchg on the
#   host: both change to the directory named relative to the current one and write it to
#   their TAVO_CD_FILE;
# - cmd.exe keeps every drive's directory; on the host they are carried from run to run in
#   TAVO_DIRS, from the hand-off file, as the shell functions do;
# - Windows ends output lines with CR LF;
# - the status is read from TAVO_STATUS, which tavo.cmd sets: after a CALL of a batch file,
#   Wine's cmd reports ERRORLEVEL 1 for any failure (tavo.cmd's exit status itself is
#   checked by wine_cmd.sh);
# - /S with keys needs a console, which a batch file run by ctest has not: the scenarios
#   with keys are left to the screen test (wine_screen.sh).
# Exit status 77 (skipped) when wine64 or tavo.exe is missing.
set -u
here=$(dirname "$0")
host_tavo=$1
tavo_cmd=$4
pty_run=$5
. "$here/wine_lib.sh" "$3" "$2"
. "$here/../pc/scenarios_lib.sh"
need_wine tavo.exe

scenarios=$(awk -F'|' '$4 == ""' <<< "$scenarios")
work=$(mktemp -d)
win_root=$wine_c
host_root=$work/host
win_d=$work/win_d
host_d=$work/host_d
results=$work/results
cleanup() {
    rm -rf "$work" "$win_root"/{WORK,BIN,FIX,R} "$win_root"/{TAVO.DAT,TAVO.TMP,.tavo.lock} \
        "$win_root"/{RUN.CMD,tavo.exe,tavo.cmd}
    rm -f "$wine_prefix/dosdevices/d:"
}
trap cleanup EXIT
mkdir -p "$results" "$win_d/DATA" "$host_d/DATA"
make_drive "$win_root"
make_drive "$host_root"
ln -sfn "$win_d" "$wine_prefix/dosdevices/d:"
cp "$win_dir/tavo.exe" "$tavo_cmd" "$win_root/"
# (Wine's cmd runs the command after || whatever the first one did: the test is an if.)
printf '@echo off\r\nif not exist "%%~1\\" exit /b 1\r\ncd /d "%%~1"\r\n> "%%TAVO_CD_FILE%%" echo %%CD%%\r\n' \
    > "$win_root/BIN/PCHG.CMD"
# In the current directory of SEARCH: a path-changer of the same name that fails. Windows
# runs it; the host never looks there.
printf '@exit /b 1\r\n' > "$win_root/WORK/ALPHA/PCHG.CMD"
make_host_changers "$host_root"
mkdir -p "$win_root/R"

# ---- Windows: one batch file for all scenarios -----------------------------------------
batch=$win_root/RUN.CMD
{
    printf '@echo off\r\n'
    printf 'set "PATH=C:\\BIN;%%PATH%%"\r\n'
    while IFS='|' read -r name dir history keys args; do
        batch_scenario_state "copy /y" "$dir" "$history"
        printf 'call C:\\tavo.cmd %s > C:\\R\\%s.OUT\r\n' "$args" "$name"
        printf '> C:\\R\\%s.RC echo %%TAVO_STATUS%%\r\n' "$name"
        batch_scenario_results "copy /y" "$name"
    done <<< "$scenarios"
    printf 'echo done> C:\\R\\DONE.TXT\r\n'
} > "$batch"

# A running wineserver does not see a drive mapped after it started.
wine_restart
(cd "$win_root" && run_wine 240 cmd /c 'C:\RUN.CMD' > "$work/wine.log" 2>&1 < /dev/null)
if [ ! -f "$win_root/R/DONE.TXT" ]; then
    echo "FAIL: the batch file did not run to its end under Wine"
    tail -20 "$work/wine.log"
    ls "$win_root/R"
    exit 1
fi

# tavo.cmd's own exit status is the program's (cmd /c ends with it): /B with no history.
rm -f "$win_root/TAVO.DAT"
(cd "$win_root" && run_wine 60 cmd /c 'C:\tavo.cmd' /B > /dev/null 2>&1 < /dev/null)
cmd_status=$?

# ---- The host: the same scenarios one by one -------------------------------------------
run_host_scenarios "$host_tavo" "$host_root" "$host_d" "$results" "$pty_run" "$work"

# ---- The comparison --------------------------------------------------------------------
compare_scenarios Windows "$win_root/R" "$results" "$work"
[ "$cmd_status" = 2 ] || fail CMDSTATUS "cmd /c tavo.cmd /B without a history: status $cmd_status, not 2"
report_scenarios "tavo.exe under Wine"
