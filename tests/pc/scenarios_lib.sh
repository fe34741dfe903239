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
