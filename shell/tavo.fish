# tavo for fish: runs the program and carries its change of drive and directory into this
# shell. Add to ~/.config/fish/config.fish:  source /path/to/tavo/shell/tavo.fish
# The program is the build/tavo next to this script's folder (a source tree), else the
# bin/tavo of the prefix it is installed under, else the first tavo on PATH.

set -l __tavo_here (builtin realpath (dirname (status --current-filename)))
if test -x "$__tavo_here/../build/tavo"
    set -g __tavo_bin "$__tavo_here/../build/tavo"
else if test -x "$__tavo_here/../../bin/tavo"
    set -g __tavo_bin "$__tavo_here/../../bin/tavo"
else
    set -g __tavo_bin tavo
end

function tavo --description 'Change drive and directory, and back again'
    set -l tmp /tmp
    set -q TMPDIR[1]; and test -n "$TMPDIR"; and set tmp $TMPDIR
    set -l file (mktemp "$tmp/tavo.XXXXXX"); or return 1
    TAVO_CD_FILE=$file command $__tavo_bin $argv
    set -l tavo_status $status
    set -l lines (string split0 <$file | string split \n)
    command rm -f -- $file
    # The other drives' directories, for the next run (one "C:\src" line each).
    set -l dirs (string match -r -- '^[A-Za-z]:.*' $lines[2..-1])
    if set -q dirs[1]
        set -gx TAVO_DIRS (string join \n -- $dirs | string collect)
    end
    if test -n "$lines[1]"; and test "$lines[1]" != "$PWD"
        builtin cd -- $lines[1]; or return
    end
    return $tavo_status
end
