# tavo for zsh: runs the program and carries its change of drive and directory into this
# shell. Add to ~/.zshrc:  source /path/to/tavo/shell/tavo.zsh
# The program is the build/tavo next to this script's folder (a source tree), else the
# bin/tavo of the prefix it is installed under, else the first tavo on PATH.

() {
    local here=${${(%):-%x}:A:h}
    if [[ -x $here/../build/tavo ]]; then
        typeset -g __tavo_bin=$here/../build/tavo
    elif [[ -x $here/../../bin/tavo ]]; then
        typeset -g __tavo_bin=$here/../../bin/tavo
    else
        typeset -g __tavo_bin=tavo
    fi
}

tavo() {
    emulate -L zsh
    local file tavo_status dir dirs
    file=$(mktemp "${TMPDIR:-/tmp}/tavo.XXXXXX") || return 1
    TAVO_CD_FILE=$file command "$__tavo_bin" "$@"
    tavo_status=$?
    {
        IFS= read -r dir
        IFS= read -r -d '' dirs
    } <"$file"
    command rm -f -- "$file"
    # The other drives' directories, for the next run (one "C:\src" line each).
    [[ -n $dirs ]] && export TAVO_DIRS="${dirs%$'\n'}"
    if [[ -n $dir && $dir != $PWD ]]; then
        builtin cd -- "$dir" || return
    fi
    return $tavo_status
}
