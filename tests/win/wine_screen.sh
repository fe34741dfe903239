#!/usr/bin/env bash
# The pick list and the " Hardware Problem " pop-up of tavo.exe under Wine and of the
# emulated build, each in a tmux pane of 80 x 25, compared cell for cell: characters,
# colours (tmux's view of what each program drew: screen_cells.pl) and the cursor (hidden
# in both, or at the same cell). Also Ctrl+C as an ordinary key in the list, the choice
# carried into cmd.exe by tavo.cmd /S, and the pop-up's "Exit program" (status 7).
# Usage: wine_screen.sh HOST_TAVO WINDOWS_BUILD_DIR PREFIX TAVO_CMD
# Exit status 77 (skipped) without tmux, wine64 or tavo.exe.
set -u
here=$(dirname "$0")
host_tavo=$1
tavo_cmd=$4
. "$here/wine_lib.sh" "$3" "$2"
need_wine tavo.exe
command -v tmux > /dev/null || { echo "tmux is not installed: skipped"; exit 77; }

work=$(mktemp -d)
socket=tavo-wine-screen-$$
cleanup() {
    tmux -L "$socket" kill-server 2> /dev/null
    rm -rf "$work" "$wine_c"/{WORK,R} "$wine_c"/{TAVO.DAT,TAVO.TMP,.tavo.lock,tavo.exe,tavo.cmd,S.CMD}
    rm -f "$wine_prefix/dosdevices/e:"
}
trap cleanup EXIT
printf 'set -g default-terminal tmux-256color\n' > "$work/tmux.conf"
host_root=$work/host
for root in "$host_root" "$wine_c"; do
    mkdir -p "$root/WORK/ALPHA" "$root/WORK/BETA" "$root/WORK/GAMMA" "$root/R"
    printf '3 1\r\nC:\\WORK\\ALPHA\r\nC:\\WORK\\BETA\r\nC:\\WORK\\GAMMA\r\n' > "$root/TAVO.DAT"
done
cp "$win_dir/tavo.exe" "$tavo_cmd" "$wine_c/"
# Drive E: is mapped to a folder that is not there: "not ready" in both builds.
ln -sfn "$work/gone" "$wine_prefix/dosdevices/e:"
wine_restart

failures=0
fail() {
    echo "FAIL $1: $2"
    failures=$((failures + 1))
}

# Starts COMMAND in a fresh pane, once the last one has ended (the session ends with its
# command, 2 s after it, for a last look: a pane killed under a Windows program breaks the
# next one's start); its exit status goes to $work/rc.
start_pane() {
    local i
    for i in $(seq 150); do
        tmux -L "$socket" has-session 2> /dev/null || break
        sleep 0.2
    done
    tmux -L "$socket" kill-server 2> /dev/null
    rm -f "$work/rc"
    tmux -L "$socket" -f "$work/tmux.conf" new-session -d -x 80 -y 25 \
        "$1; echo \$? > $work/rc; sleep 2"
}
# Waits (at most 30 s) until the pane shows TEXT.
wait_for() {
    local i
    for i in $(seq 150); do
        tmux -L "$socket" capture-pane -p | grep -qF -- "$1" && return 0
        sleep 0.2
    done
    return 1
}
# Waits (at most 30 s) until the pane's cells differ from the snapshot FILE.
wait_change() {
    local i
    for i in $(seq 150); do
        snapshot > "$work/now"
        cmp -s "$work/now" "$1" || return 0
        sleep 0.2
    done
    return 1
}
# Waits (at most 30 s) for the program in the pane to end; prints its status.
wait_end() {
    local i
    for i in $(seq 150); do
        [ -s "$work/rc" ] && { cat "$work/rc"; return 0; }
        sleep 0.2
    done
    echo "none"
}
snapshot() {
    tmux -L "$socket" capture-pane -e -p -N | perl "$here/screen_cells.pl"
    local cursor
    cursor=$(tmux -L "$socket" display -p '#{cursor_flag} #{cursor_x},#{cursor_y}')
    case $cursor in 0*) echo "cursor hidden" ;; *) echo "cursor ${cursor#* }" ;; esac
}
# Waits (at most 30 s) until two snapshots 0.3 s apart agree: Wine draws a change in parts.
wait_still() {
    local i
    snapshot > "$work/still"
    for i in $(seq 100); do
        sleep 0.3
        snapshot > "$work/still.next"
        cmp -s "$work/still" "$work/still.next" && return 0
        mv "$work/still.next" "$work/still"
    done
    return 1
}
# Compares the snapshots of the two builds: the characters and the cursor exactly, the
# colours of every cell the emulated build shows in colour. Two kinds of cell are Wine's
# own: its terminal console sends the console's white (7) as the terminal's default colours
# and not always the change back, so a cell the program leaves white on black may show in
# the background drawn before it (often the row above), and a white cell on a colour after
# one of another colour may show white on black. The program's cells are right.
same_cells() {
    if ! perl -e '
        open(my $h, "<", $ARGV[0]) or die; open(my $w, "<", $ARGV[1]) or die;
        my @h = <$h>; my @w = <$w>; my $bad = 0;
        for my $i (0 .. $#h) {
            my ($a, $b) = ($h[$i], $w[$i] // "");
            if ($i % 2 == 0 || $i == 50) { next if $a eq $b; print "row ", int($i / 2), ": <$a>$b"; $bad = 1; next }
            my @a = split " ", $a; my @b = split " ", $b;
            for my $c (0 .. 79) {
                my $d = $b[$c] // "";
                next if $a[$c] eq "07" || $a[$c] eq $d || ($a[$c] =~ /7$/ && $d eq "07");
                print "row ", int($i / 2), " column $c: colours $a[$c] and $b[$c]\n"; $bad = 1;
            }
        }
        exit $bad' "$work/$1.host" "$work/$1.wine" > "$work/diff"; then
        fail "$1" "the screens differ (host, then Windows)"
        head -20 "$work/diff"
    fi
}

host_env="cd $host_root/WORK && TAVO_DRIVES='C:=$host_root;E:=$work/gone'"
wine_env="cd $wine_c/WORK && WINEPREFIX=$wine_prefix WINEDEBUG=-all"

# ---- The pick list: drawn, the bar moved, Ctrl+C ignored, Enter -----------------------
for build in host wine; do
    if [ $build = host ]; then
        start_pane "$host_env $host_tavo /S"
    else
        start_pane "$wine_env $wine $wine_c/tavo.exe /S"
    fi
    wait_for 'Select a Directory' || fail "list.$build" "no pick list"
    wait_still
    snapshot > "$work/list.$build"
    tmux -L "$socket" send-keys Down
    wait_change "$work/list.$build" || fail "down.$build" "Down did not move the bar"
    wait_still
    snapshot > "$work/down.$build"
    tmux -L "$socket" send-keys C-c
    sleep 1
    snapshot > "$work/ctrlc.$build"
    cmp -s "$work/ctrlc.$build" "$work/down.$build" || fail "ctrlc.$build" "Ctrl+C changed the screen"
    [ ! -s "$work/rc" ] || fail "ctrlc.$build" "Ctrl+C ended the program"
    tmux -L "$socket" send-keys Enter
    rc=$(wait_end)
    [ "$rc" = 0 ] || fail "enter.$build" "status $rc"
done
# From cmd.exe through tavo.cmd: the directory chosen is cmd.exe's afterwards. (Not Ctrl+C:
# Wine's terminal console sends it to cmd.exe as well, which then ends the batch file.)
printf '@echo off\r\necho BEFORE-LIST\r\ncall C:\\tavo.cmd /S\r\ncd > C:\\R\\S.CD\r\necho AFTER-LIST\r\n' \
    > "$wine_c/S.CMD"
start_pane "$wine_env $wine cmd /c 'C:\\S.CMD'"
wait_for 'Select a Directory' || fail cmd "no pick list"
wait_still
snapshot > "$work/list.cmd"
cmp -s "$work/list.cmd" "$work/list.wine" || fail cmd "the list differs from tavo.exe's own"
tmux -L "$socket" send-keys Down
wait_change "$work/list.cmd" || fail cmd "Down did not move the bar"
tmux -L "$socket" send-keys Enter
rc=$(wait_end)
# The console as it was: the program's screen buffer gone, cmd.exe's lines before and after.
tmux -L "$socket" capture-pane -p > "$work/after.cmd"
grep -q BEFORE-LIST "$work/after.cmd" && grep -q AFTER-LIST "$work/after.cmd" &&
    ! grep -q 'Select a Directory' "$work/after.cmd" ||
    fail cmd "the console was not given back: $(cat "$work/after.cmd")"
same_cells list
same_cells down
grep -q 'C:\\WORK\\BETA' <(tr -d '\r' < "$wine_c/R/S.CD") ||
    fail cmd "tavo.cmd /S did not move cmd.exe to C:\\WORK\\BETA: $(cat "$wine_c/R/S.CD" 2> /dev/null)"
grep -q 'C:\\WORK\\BETA' "$work/down.host" || fail down "the list does not show BETA"

# ---- The pop-up for a drive that is not ready, then "Exit program" ---------------------
for build in host wine; do
    if [ $build = host ]; then
        start_pane "$host_env $host_tavo 'E:\\'"
    else
        start_pane "$wine_env $wine $wine_c/tavo.exe 'E:\\'"
    fi
    wait_for 'Hardware Problem' || fail "popup.$build" "no pop-up"
    wait_still
    snapshot > "$work/popup.$build"
    tmux -L "$socket" send-keys e
    rc=$(wait_end)
    [ "$rc" = 7 ] || fail "exit.$build" "Exit program: status $rc"
done
same_cells popup
grep -q 'Drive E is not ready!' "$work/popup.wine" || fail popup "the pop-up does not name drive E:"

if [ "$failures" -gt 0 ]; then
    echo "$failures failures"
    exit 1
fi
echo "the pick list and the pop-up under Wine are those of the emulated build, cell for cell"
