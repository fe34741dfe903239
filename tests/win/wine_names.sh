#!/usr/bin/env bash
# Names under Wine as the emulated build names them: a folder whose name the console's code
# page holds (café: caf + 82h in CP437) and folders it cannot hold (日本, "notes 2024 ☺"),
# which get the alias of the emulated DOS. For each: the current directory as each build
# prints it (the Windows build's CP437 bytes read through iconv), then a change to it by its
# DOS name and the history that change writes, byte for byte. A folder whose name is the
# alias of another's is refused in both (access denied: neither can be meant).
# Usage: wine_names.sh HOST_TAVO WINDOWS_BUILD_DIR PREFIX
# Exit status 77 (skipped) without wine64, tavo.exe or iconv.
set -u
here=$(dirname "$0")
host_tavo=$1
. "$here/wine_lib.sh" "$3" "$2"
need_wine tavo.exe
command -v iconv > /dev/null || { echo "iconv is not installed: skipped"; exit 77; }
work=$(mktemp -d)
host_root=$work/host
cleanup() { rm -rf "$work" "$wine_c/NAMES" "$wine_c"/{TAVO.DAT,TAVO.TMP,.tavo.lock}; }
trap cleanup EXIT
names=('café' '日本' 'notes 2024 ☺')
for root in "$host_root" "$wine_c"; do
    for name in "${names[@]}" CLASH; do mkdir -p "$root/NAMES/$name"; done
done
failures=0
fail() { echo "FAIL $1: $2"; failures=$((failures + 1)); }

for name in "${names[@]}"; do
    host_out=$(cd "$host_root/NAMES/$name" && TAVO_DRIVES="C:=$host_root" LC_ALL=C.UTF-8 "$host_tavo")
    win_out=$(cd "$wine_c/NAMES/$name" && run_wine 60 "$win_dir/tavo.exe" < /dev/null |
        tr -d '\r' | iconv -f CP437 -t UTF-8)
    [ "$host_out" = "$win_out" ] || fail "$name" "printed: host [$host_out], Windows [$win_out]"
    dos=${host_out##*is }
    case $name in café) [ "$dos" = 'C:\NAMES\café' ] || fail "$name" "not its own name: $dos" ;;
    *) [[ $dos == *'~'* ]] || fail "$name" "no alias: $dos" ;; esac
    # The change by that DOS name, recorded in both histories.
    rm -f "$host_root/TAVO.DAT" "$wine_c/TAVO.DAT"
    (cd "$host_root" && TAVO_DRIVES="C:=$host_root" LC_ALL=C.UTF-8 "$host_tavo" "$dos" > /dev/null)
    host_rc=$?
    # Wine turns the arguments from the locale's UTF-8 into Windows' UTF-16; the program
    # takes them into the console's code page.
    (cd "$wine_c" && LC_ALL=C.UTF-8 run_wine 60 "$win_dir/tavo.exe" "$dos" > /dev/null < /dev/null)
    win_rc=$?
    [ "$host_rc" = 0 ] && [ "$win_rc" = 0 ] || fail "$name" "change to $dos: host $host_rc, Windows $win_rc"
    cmp -s "$host_root/TAVO.DAT" "$wine_c/TAVO.DAT" || fail "$name" "the histories differ"
    grep -qF "$(iconv -f UTF-8 -t CP437 <<< "$dos" | tr -d '\n')" "$wine_c/TAVO.DAT" ||
        fail "$name" "the history does not hold $dos"
done

# A folder named as another's alias: neither is reached by that name.
alias=$(cd "$host_root/NAMES/日本" && TAVO_DRIVES="C:=$host_root" "$host_tavo")
alias=${alias##*\\}
for root in "$host_root" "$wine_c"; do mv "$root/NAMES/CLASH" "$root/NAMES/$alias"; done
host_out=$(cd "$host_root" && TAVO_DRIVES="C:=$host_root" "$host_tavo" "C:\\NAMES\\$alias")
host_rc=$?
(cd "$wine_c" && run_wine 60 "$win_dir/tavo.exe" "C:\\NAMES\\$alias" < /dev/null > "$work/clash.out")
win_rc=$?
win_out=$(tr -d '\r' < "$work/clash.out")
[ "$host_out" = "$win_out" ] && [ "$host_rc" = "$win_rc" ] ||
    fail clash "host [$host_out] $host_rc, Windows [$win_out] $win_rc"
[ "$win_rc" = 3 ] || fail clash "Windows reached C:\\NAMES\\$alias (status $win_rc)"

# A batch file as the path-changer with a name that cmd.exe would read as commands: not
# started (status 3), and nothing of the name run. B.CMD on PATH marks a run of "B".
mkdir -p "$wine_c/NAMES/BIN" "$wine_c/NAMES/A&B" "$wine_c/NAMES/%PATH%"
printf '@echo off\r\ncd /d "%%~1"\r\n> "%%TAVO_CD_FILE%%" echo %%CD%%\r\n' > "$wine_c/NAMES/BIN/PCHG.CMD"
printf '@echo run> C:\\NAMES\\INJECTED\r\n' > "$wine_c/NAMES/BIN/B.CMD"
for target in 'C:\NAMES\A&B' 'C:\NAMES\%PATH%'; do
    (cd "$wine_c/NAMES" && WINEPATH='C:\NAMES\BIN' run_wine 60 "$win_dir/tavo.exe" \
        /C:PCHG "$target" < /dev/null > "$work/batch.out")
    rc=$?
    [ "$rc" = 3 ] || fail batch "$target: status $rc, not 3"
    grep -q "Could not run path-changer program 'PCHG'" "$work/batch.out" ||
        fail batch "$target: $(cat "$work/batch.out")"
done
[ ! -e "$wine_c/NAMES/INJECTED" ] || fail batch "a command in a name was run"
# The same batch file with a plain name is found and run.
mkdir -p "$wine_c/NAMES/CLASH2"
(cd "$wine_c/NAMES" && WINEPATH='C:\NAMES\BIN' run_wine 60 "$win_dir/tavo.exe" /C:PCHG 'C:\NAMES\CLASH2' \
    < /dev/null > "$work/batch.out")
rc=$?
[ "$rc" = 0 ] || fail batch "PCHG with a plain name: status $rc: $(cat "$work/batch.out")"

[ "$failures" -eq 0 ] || exit 1
echo "names under Wine are those of the emulated build: code-page bytes, aliases, clashes"
