# tavo for bash: runs the program and carries its change of drive and directory into this
# shell. Add to ~/.bashrc:  . /path/to/tavo/shell/tavo.bash
# The program is the build/tavo next to this script's folder (a source tree), else the
# bin/tavo of the prefix it is installed under, else the first tavo on PATH.

__tavo_here=$(builtin cd -P -- "${BASH_SOURCE[0]%/*}" 2>/dev/null && builtin pwd -P)
if [ -x "$__tavo_here/../build/tavo" ]; then
    __tavo_bin=$__tavo_here/../build/tavo
elif [ -x "$__tavo_here/../../bin/tavo" ]; then
    __tavo_bin=$__tavo_here/../../bin/tavo
else
    __tavo_bin=tavo
fi
unset __tavo_here

tavo() {
    local file status dir dirs
    file=$(mktemp "${TMPDIR:-/tmp}/tavo.XXXXXX") || return 1
    TAVO_CD_FILE=$file command "$__tavo_bin" "$@"
    status=$?
    dir= dirs=
    # Read as bytes: in a UTF-8 locale bash would run a Latin-1 byte into the line break.
    {
        LC_ALL=C IFS= read -r dir
        LC_ALL=C IFS= read -r -d '' dirs
    } <"$file"
    command rm -f -- "$file"
    # The other drives' directories, for the next run (one "C:\src" line each).
    [ -n "$dirs" ] && export TAVO_DIRS="${dirs%$'\n'}"
    if [ -n "$dir" ] && [ "$dir" != "$PWD" ]; then
        builtin cd -- "$dir" || return
    fi
    return "$status"
}
