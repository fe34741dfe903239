# Shared by the Wine tests: the Wine of Debian's wine64 package, run in the prefix that the
# fixture wine_prefix.sh made for this test run, with a deadline; and the skip (status 77)
# where wine64 or tavo.exe is missing.
# Usage: . wine_lib.sh PREFIX WINDOWS_BUILD_DIR
wine_prefix=$1
win_dir=$2
wine=/usr/lib/wine/wine64
export WINEPREFIX=$wine_prefix WINEDEBUG=-all

# Ends the test as skipped unless wine64, the prefix and every named file of the Windows
# build are there. Usage: need_wine FILE...
need_wine() {
    local file
    if [ ! -x "$wine" ]; then
        echo "wine64 is not installed: skipped"
        exit 77
    fi
    for file in "$@"; do
        if [ ! -f "$win_dir/$file" ]; then
            echo "$file is not built (g++-mingw-w64-x86-64): skipped"
            exit 77
        fi
    done
    if [ ! -d "$wine_prefix/drive_c/windows" ]; then
        echo "FAIL: the Wine prefix $wine_prefix was not made (fixture win_wine_prefix)"
        exit 1
    fi
}

# Runs a Windows program with a deadline. Usage: run_wine SECONDS PROGRAM ARGUMENT...
run_wine() {
    local seconds=$1
    shift
    timeout "$seconds" "$wine" "$@"
}

# The folder of drive C: in the prefix.
wine_c=$wine_prefix/drive_c

# Starts the prefix's wineserver afresh, from this shell and kept until the fixture ends it:
# a running wineserver does not see drives mapped (dosdevices) after it started, and one
# that a program in a tmux pane started ends with the pane.
wine_restart() {
    timeout 30 /usr/lib/wine/wineserver -k 2> /dev/null
    timeout 30 /usr/lib/wine/wineserver -w 2> /dev/null
    timeout 30 /usr/lib/wine/wineserver -p 2> /dev/null
    return 0
}
