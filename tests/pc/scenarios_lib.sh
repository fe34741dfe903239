# Shared by the comparisons of the emulated build with TAVO.EXE in DOSBox and with tavo.exe
# under Wine: the scenarios, the drive they start from, and their run through the emulated
# build (build/tavo with TAVO_DRIVES), which leaves in RESULTS, for each scenario NAME,
# NAME.OUT (standard output), NAME.RC (exit status), NAME.CD (the DOS directory afterwards)
# and NAME.DAT (C:\TAVO.DAT, when there is one).

# name|directory before (- where the last one left)|history (- as left, none, or a
# fixture of FIX)|keys|arguments
scenarios='BANNER|\WORK\ALPHA|none||
USAGE|\WORK\ALPHA|none||/?
BADOPT|\WORK\ALPHA|none||/X
NOTARGET|\WORK\ALPHA|none||/C:PCHG
NOBACK|\WORK\ALPHA|none||/B
NOSELECT|\WORK\ALPHA|none||/S
FIRST|\WORK\ALPHA|none||C:\WORK\BETA
SECOND|\WORK\BETA|-||..\GAMMA
SAME|-|-||C:\WORK\GAMMA
ADD|\WORK\ALPHA|-||/A
BACK1|\WORK\GAMMA|-||/B
BACK2|-|-||/B
BACK3|-|-||/B
BACK4|-|-||/B
NODIR|\WORK|-||C:\WORK\NOPE
EMPTYB|\WORK|EMPTY||/B
EMPTYS|\WORK|EMPTY||/S
SHORTB|\WORK|SHORT||/B
NOFIRST|\WORK|NOFIRST||C:\WORK\BETA
NULB|\WORK|ZEROBYTE||/B
NULREC|-|-||C:\WORK\GAMMA
FULL|\WORK\ALPHA|FULL||c:\work\beta
FULLB|-|-||/b
CHANGER|\WORK|THREE||/C:PCHG C:\WORK\ALPHA
CHGFAIL|\WORK|THREE||/C:PCHG C:\WORK\NOPE
NOCHG|\WORK|THREE||/C:NOSUCH C:\WORK\ALPHA
SELECT|\WORK|THREE|DOWN ENTER|/S
SELESC|\WORK|THREE|ESC|/S
TOD|\WORK\ALPHA|THREE||D:\DATA
TOC|-|-||C:
BACKD|-|-||/B
SEARCH|\WORK\ALPHA|THREE||/C:PCHG C:\WORK\ALPHA\SUB'

make_drive() {
    local root=$1
    mkdir -p "$root/WORK/ALPHA/SUB" "$root/WORK/BETA" "$root/WORK/GAMMA/SUB" "$root/BIN" "$root/FIX"
    # Current directories of 64, 67, 68, 76 and 80 characters (DOSBox's most): MS-DOS
    # answers function 47h with 64 bytes at most, DOSBox with more.
    local deep=$root/LEVEL01/LEVEL02/LEVEL03/LEVEL04/LEVEL05/LEVEL06/LEVEL07
    mkdir -p "$deep/ABCDE" "$deep/ABCDEFGH" "$deep/LEVEL08/A" "$deep/LEVEL08/LEVEL09/A" \
        "$deep/LEVEL08/LEVEL09/ABCDE"
    # DOS drops the blanks that end a name: the second line reaches C:\WORK\BETA.
    printf '2 1\r\nC:\\WORK\\ALPHA\r\nC:\\WORK\\BETA \r\n' > "$root/FIX/BLANK.DAT"
    printf '3 1\r\nC:\\WORK\\ALPHA\r\nC:\\WORK\\BETA\r\nC:\\WORK\\GAMMA\r\n' > "$root/FIX/THREE.DAT"
    : > "$root/FIX/EMPTY.DAT"
    printf '3 1\r\nC:\\WORK\\ALPHA\r\n' > "$root/FIX/SHORT.DAT"
    printf '2 1\r\n' > "$root/FIX/NOFIRST.DAT"
    # A NUL byte inside a line: the line is kept whole when the history is rewritten.
    printf '2 1\r\nC:\\WORK\\AL\0PHA\r\nC:\\WORK\\BETA\r\n' > "$root/FIX/ZEROBYTE.DAT"
    # 23 directories, the most the history keeps, at the back position 23.
    {
        printf '23 23\r\n'
        for i in $(seq 1 23); do printf 'C:\\OLD\\DIR%02d\r\n' "$i"; done
    } > "$root/FIX/FULL.DAT"
}
# Runs every scenario through the emulated build. Usage: run_host_scenarios HOST_TAVO
# HOST_ROOT HOST_D RESULTS PTY_RUN WORK (C: is HOST_ROOT, D: is HOST_D).
run_host_scenarios() {
    local host_tavo=$1 host_root=$2 host_d=$3 results=$4 pty_run=$5 work=$6
    local current dirs name dir history keys args rc final more cd_file words key_words
    to_dos_path() {
        local drive=C path=${1#"$host_root"}
        case $1 in
        "$host_d" | "$host_d"/*) drive=D path=${1#"$host_d"} ;;
        esac
        path=${path//\//\\}
        printf '%s:%s\n' "$drive" "${path:-\\}"
    }
    to_host_path() {
        local path=${1//\\//}
        printf '%s%s\n' "$host_root" "$path"
    }

    current=$host_root
    # The other drives' directories, carried from run to run as the shell functions do.
    dirs=
    while IFS='|' read -r name dir history keys args; do
        [ "$dir" = "-" ] || current=$(to_host_path "$dir")
        case $history in
        -) ;;
        none) rm -f "$host_root/TAVO.DAT" ;;
        *) cp "$host_root/FIX/$history.DAT" "$host_root/TAVO.DAT" ;;
        esac
        cd_file=$work/cd_file
        : > "$cd_file"
        read -r -a words <<< "$args"
        export TAVO_DRIVES="C:=$host_root;D:=$host_d" TAVO_CD_FILE=$cd_file PATH="$host_root/BIN:$PATH"
        if [ -n "$dirs" ]; then export TAVO_DIRS=$dirs; else unset TAVO_DIRS; fi
        if [ -n "$keys" ]; then
            read -r -a key_words <<< "$(tr 'A-Z' 'a-z' <<< "${keys//ESC/ESCAPE}")"
            rc=$(cd "$current" && timeout 60 "$pty_run" "$results/$name.OUT" "${key_words[@]}" \
                -- "$host_tavo" "${words[@]}") || rc="pty_run failed"
        else
            (cd "$current" && timeout 60 "$host_tavo" "${words[@]}" > "$results/$name.OUT")
            rc=$?
        fi
        PATH=${PATH#"$host_root/BIN:"}
        unset TAVO_DRIVES TAVO_CD_FILE TAVO_DIRS
        echo "$rc" > "$results/$name.RC"
        final= more=
        {
            IFS= read -r final
            IFS= read -r -d '' more
        } < "$cd_file"
        [ -z "$more" ] || dirs=${more%$'\n'}
        [ -n "$final" ] && current=$final
        to_dos_path "$current" > "$results/$name.CD"
        [ ! -f "$host_root/TAVO.DAT" ] || cp "$host_root/TAVO.DAT" "$results/$name.DAT"
    done <<< "$scenarios"
}

# The emulated build's path-changers below HOST_ROOT: BIN/pchg changes to the directory
# named by "C:NAME", relative to the current one, and writes it to its TAVO_CD_FILE; the
# pchg of \WORK\ALPHA fails, for SEARCH (the host never looks there). Usage:
# make_host_changers HOST_ROOT
make_host_changers() {
    printf '#!/bin/sh\nexit 1\n' > "$1/WORK/ALPHA/pchg"
    cat > "$1/BIN/pchg" << 'SCRIPT'
#!/bin/sh
# The host's path-changer: the directory named by "C:NAME", relative to the current one.
[ -n "${1:-}" ] || exit 2
cd "${1#?:}" 2> /dev/null || exit 1
pwd > "$TAVO_CD_FILE"
SCRIPT
    chmod +x "$1/BIN/pchg" "$1/WORK/ALPHA/pchg"
}

# ---- The comparison ----------------------------------------------------------------------
failures=0
fail() {
    echo "FAIL $1: $2"
    failures=$((failures + 1))
}
# A result file of the other build as the host's: CRs and the blanks that end a line dropped.
build_text() { tr -d '\r' < "$1" | sed 's/ *$//'; }

# Facts of the scenarios themselves, checked in the other build's results wherever the
# scenario ran, so that two builds wrong in the same way fail. A script adds rows of its own
# scenarios. Rows: the result file|what it holds|the fault when it holds anything else.
facts='SELECT.CD|C:\WORK\BETA|Down, Enter did not choose BETA
SELESC.CD|C:\WORK|Esc changed the directory
FIRST.CD|C:\WORK\BETA|did not change to BETA
NOBACK.RC|2|exit status is not 2
SHORTB.RC|6|exit status is not 6
NULB.CD|C:\WORK\BETA|/B did not reach the second line
FULLB.CD|C:\WORK\ALPHA|not back at the first entry
CHANGER.CD|C:\WORK\ALPHA|PCHG did not change
TOD.CD|D:\DATA|not on drive D:
TOC.CD|C:\WORK\ALPHA|C: did not keep its directory
BACKD.CD|D:\DATA|not back on drive D:'

# Compares each scenario's results of the other build (NAME.OUT, .RC, .CD and .DAT in
# BUILD_RESULTS, as its batch file left them) with the emulated build's in RESULTS: standard
# output, the exit status, the directory afterwards and C:\TAVO.DAT byte for byte; SEARCH
# is checked as a difference. Then the facts. BUILD names the other build in messages.
# Usage: compare_scenarios BUILD BUILD_RESULTS RESULTS WORK
compare_scenarios() {
    local build=$1 other=$2 results=$3 work=$4
    local name dir history keys args other_rc host_rc other_cd host_cd file expected fault
    while IFS='|' read -r name dir history keys args; do
        other_rc=$(build_text "$other/$name.RC")
        host_rc=$(cat "$results/$name.RC")
        other_cd=$(build_text "$other/$name.CD")
        host_cd=$(cat "$results/$name.CD")
        if [ "$name" = SEARCH ]; then
            # The other build found the failing path-changer of the current directory; the
            # host used PATH's.
            grep -q "Program's return code = 1" "$other/SEARCH.OUT" ||
                fail SEARCH "$build did not run the program of the current directory"
            [ "$other_rc" = 3 ] && [ "$other_cd" = 'C:\WORK\ALPHA' ] ||
                fail SEARCH "$build: status $other_rc, directory $other_cd"
            [ "$host_rc" = 0 ] && [ "$host_cd" = 'C:\WORK\ALPHA\SUB' ] ||
                fail SEARCH "host: status $host_rc, directory $host_cd"
            continue
        fi
        if ! diff <(build_text "$other/$name.OUT") "$results/$name.OUT" > "$work/diff"; then
            fail "$name" "standard output differs (< $build, > host)"
            cat "$work/diff"
        fi
        [ "$other_rc" = "$host_rc" ] || fail "$name" "exit status: $build $other_rc, host $host_rc"
        [ "$other_cd" = "$host_cd" ] || fail "$name" "directory: $build $other_cd, host $host_cd"
        if [ -f "$other/$name.DAT" ] || [ -f "$results/$name.DAT" ]; then
            cmp "$other/$name.DAT" "$results/$name.DAT" ||
                fail "$name" "C:\\TAVO.DAT differs"
        fi
    done <<< "$scenarios"

    while IFS='|' read -r file expected fault; do
        name=${file%.*}
        grep -q "^$name|" <<< "$scenarios" || continue
        [ "$(build_text "$other/$file")" = "$expected" ] || fail "$name" "$fault"
    done <<< "$facts"
    [ "$(tr -d '\r' < "$other/NULREC.DAT" | tr '\0' '@' | sed -n 4p)" = 'C:\WORK\AL@PHA' ] ||
        fail NULREC "the line with a NUL byte was not kept whole"
    [ "$(build_text "$other/FULL.DAT" | head -1)" = '23 1' ] || fail FULL "the header is not 23 1"
    [ "$(build_text "$other/FULL.DAT" | sed -n 2,3p | tr '\n' ' ')" = 'C:\WORK\BETA C:\WORK\ALPHA ' ] ||
        fail FULL "the new directories are not on top"
    grep -q 'Calling path-changer PCHG' "$other/CHANGER.OUT" || fail CHANGER "no call shown"
}

# The outcome: exit status 1 after any failure, else a line that BUILD and the emulated
# build agree. Usage: report_scenarios BUILD
report_scenarios() {
    local count
    count=$(grep -c . <<< "$scenarios")
    if [ "$failures" -gt 0 ]; then
        echo "$failures differences in $count scenarios"
        exit 1
    fi
    echo "$count scenarios: $1 and the emulated build agree"
}

# ---- The other build's batch file ----------------------------------------------------------
# The lines (CR LF) that put C: in a scenario's state before its run: its directory and its
# history. COPY is the batch interpreter's copy ("copy"; "copy /y" for cmd.exe, which asks
# before replacing a file). Usage: batch_scenario_state COPY DIR HISTORY
batch_scenario_state() {
    [ "$2" = "-" ] || printf 'C:\r\ncd %s\r\n' "$2"
    case $3 in
    -) ;;
    none) printf 'if exist C:\\TAVO.DAT del C:\\TAVO.DAT\r\n' ;;
    *) printf '%s C:\\FIX\\%s.DAT C:\\TAVO.DAT > NUL\r\n' "$1" "$3" ;;
    esac
}
# The lines after the run that leave NAME.CD and NAME.DAT in C:\R for compare_scenarios.
# Usage: batch_scenario_results COPY NAME
batch_scenario_results() {
    printf 'cd > C:\\R\\%s.CD\r\n' "$2"
    printf 'if exist C:\\TAVO.DAT %s C:\\TAVO.DAT C:\\R\\%s.DAT > NUL\r\n' "$1" "$2"
}
