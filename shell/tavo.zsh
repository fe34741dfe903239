# tavo for zsh: runs the program and carries its change of drive and directory into this
# shell. Add to ~/.zshrc:  source /path/to/tavo/shell/tavo.zsh
# The program is the build/tavo next to this script's folder (a source tree), else the
# bin/tavo of the prefix it is installed under, else the first tavo on PATH.
# With TAVO_RECORD=1 set before this file is loaded, every directory the shell changes to
# is added to the history (tavo /A). Tab completes DOS paths, switches and, on an empty
# word, the history (completion/_tavo); tavo /? needs no quotes (noglob).

() {
    local here=${${(%):-%x}:A:h}
    if [[ -x $here/../build/tavo ]]; then
        typeset -g __tavo_bin=$here/../build/tavo
    elif [[ -x $here/../../bin/tavo ]]; then
        typeset -g __tavo_bin=$here/../../bin/tavo
    else
        typeset -g __tavo_bin=tavo
    fi
    # Completion: a _tavo on fpath (the vendor copy) is zsh's to find; else the copy
    # installed under the same prefix, else the copy of this source tree.
    local -a vendor=(${^fpath}/_tavo(N))
    if (( ! $#vendor )); then
        local dir
        for dir in $here/../zsh/vendor-completions $here/../zsh/site-functions $here/completion; do
            [[ -r $dir/_tavo ]] && { fpath+=($dir); break }
        done
    fi
    # When compinit has run already, tell it; otherwise it finds _tavo on fpath itself.
    if (( $+functions[compdef] )); then
        autoload -Uz _tavo
        compdef _tavo tavo
    fi
}

# The function is defined with "function", so that the noglob alias below does not expand
# in its name when this file is loaded again.
function tavo {
    emulate -L zsh
    local file tavo_status dir dirs
    if (( ZSH_SUBSHELL )); then
        # A subshell (a background job, a pipeline) runs beside the shell: a file of its own.
        file=$(mktemp "${TMPDIR:-/tmp}/tavo.XXXXXX") || return 1
    elif [[ -f $__tavo_file && ! -L $__tavo_file && -O $__tavo_file ]]; then
        : >| $__tavo_file  # emptied before the run (see __tavo_new_handoff)
        file=$__tavo_file
    else
        __tavo_new_handoff || return 1
        file=$__tavo_file
    fi
    TAVO_CD_FILE=$file command "$__tavo_bin" "$@"
    tavo_status=$?
    # 137 is death by SIGKILL, which the program cannot catch: the terminal is left as
    # its pick list had it. See __tavo_restore_tty.
    (( tavo_status == 137 )) && __tavo_restore_tty
    # The directory, then the other drives' directories (one "C:\src" line each), for the
    # next run: the whole file at once ($(<file) forks nothing), then split.
    local text=$(<"$file")
    [[ $file == "$__tavo_file" ]] || command rm -f -- "$file"
    dir=${text%%$'\n'*} dirs=
    [[ $text == *$'\n'* ]] && dirs=${text#*$'\n'}
    [[ -n $dirs && $dirs != "${TAVO_DIRS-}" ]] && export TAVO_DIRS=$dirs
    if [[ -n $dir && $dir != $PWD ]]; then
        # The program has already dealt with the history for its own change (/B and /S
        # keep it as it is): the recording hook lets this change pass.
        typeset -g __tavo_changing=1
        builtin cd -- "$dir"
        local cd_status=$?
        typeset -g __tavo_changing= __tavo_recorded=$PWD
        (( cd_status == 0 )) || return $cd_status
    fi
    return $tavo_status
}
# DOS switches hold '?' (tavo /?), which zsh would take for a pattern.
alias tavo='noglob tavo'

# The shell's hand-off file, made on first use (the one process this costs) and removed
# when the shell exits (a zshexit hook); emptied before each run, so that a run that ends
# before its hand-off (a malformed drive map, --version) leaves nothing to read. A file that
# is no longer a plain file of ours (removed by a cleaner of the temporary directory) is
# made anew.
typeset -g __tavo_file=
__tavo_new_handoff() {
    typeset -g __tavo_file
    __tavo_file=$(mktemp "${TMPDIR:-/tmp}/tavo.XXXXXX") || return
    autoload -Uz add-zsh-hook
    add-zsh-hook zshexit __tavo_remove_handoff
}
__tavo_remove_handoff() {
    [[ -n $__tavo_file ]] && command rm -f -- "$__tavo_file"
}

# The terminal after a SIGKILL of the program, on /dev/tty (standard output may be
# redirected; nothing is done when /dev/tty does not open): from terminfo, keypad off,
# attributes off, cursor shown, the main screen; then the line modes the program's raw mode
# turns off (canonical input, echo, signal keys, CR to NL in, NL to CR NL out) on again and
# its no-flush off. Control characters, sizes and other flags stay as they are, unlike
# `stty sane`; XON/XOFF flow control and interrupt on break, which the raw mode also
# turns off, stay off, as it cannot be known whether they were on.
__tavo_restore_tty() {
    emulate -L zsh
    # The outer braces also silence the message of a /dev/tty that does not open.
    {
        {
            print -rl -- rmkx sgr0 rmcup cnorm | command tput -S
            command stty icanon echo isig iexten icrnl onlcr -noflsh
        } >/dev/tty </dev/tty
    } 2>/dev/null
    return 0
}

# Recording: a chpwd hook, added after the hooks already there. When the directory differs
# from the one last recorded it runs tavo /A quietly: output discarded, status ignored, no
# hand-off file (so it never moves the shell), and TERM=dumb keeps it off the terminal, so
# a drive fault ends it at once instead of asking. Subshells ($(cd dir; ...)) are left out.
# Another tavo may hold the history (a pop-up waiting for an answer): the run waits for it
# 200 ms only (TAVO_LOCK_WAIT), and on status 9, "history busy", the directory is not
# taken as recorded and a precmd hook tries again at the next prompt.
__tavo_record() {
    emulate -L zsh
    (( ZSH_SUBSHELL )) && return 0
    [[ -n $__tavo_changing || $PWD == "$__tavo_recorded" ]] && return 0
    typeset -g __tavo_recorded=$PWD
    TAVO_CD_FILE='' TAVO_LOCK_WAIT=200 TERM=dumb command "$__tavo_bin" /A >/dev/null 2>&1 </dev/null
    if (( $? == 9 )); then
        typeset -g __tavo_recorded=
        add-zsh-hook precmd __tavo_record_again
    fi
    return 0
}

__tavo_record_again() {
    add-zsh-hook -d precmd __tavo_record_again
    __tavo_record
}

typeset -g __tavo_changing=
if [[ ${TAVO_RECORD-} == 1 ]]; then
    typeset -g __tavo_recorded=$PWD
    autoload -Uz add-zsh-hook
    add-zsh-hook chpwd __tavo_record
fi
