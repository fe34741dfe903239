# tavo for bash: runs the program and carries its change of drive and directory into this
# shell. Add to ~/.bashrc:  . /path/to/tavo/shell/tavo.bash
# The program is the build/tavo next to this script's folder (a source tree), else the
# bin/tavo of the prefix it is installed under, else the first tavo on PATH.
# With TAVO_RECORD=1 set before this file is loaded, every directory the shell changes to
# is added to the history (tavo /A) when the next prompt is shown. Tab completes DOS paths,
# switches and, on an empty word, the history (completion/tavo.bash).

__tavo_here=${BASH_SOURCE[0]%/*}
[ "$__tavo_here" = "${BASH_SOURCE[0]}" ] && __tavo_here=.
__tavo_here=$(builtin cd -P -- "$__tavo_here" 2>/dev/null && builtin pwd -P)
if [ -n "$__tavo_here" ] && [ -x "$__tavo_here/../build/tavo" ]; then
    __tavo_bin=$__tavo_here/../build/tavo
elif [ -n "$__tavo_here" ] && [ -x "$__tavo_here/../../bin/tavo" ]; then
    __tavo_bin=$__tavo_here/../../bin/tavo
else
    __tavo_bin=tavo
fi

# Completion: the copy installed for bash-completion under the same prefix, else the
# copy of this source tree, unless the shell has one for tavo already.
if ! complete -p tavo >/dev/null 2>&1; then
    if [ -r "$__tavo_here/../bash-completion/completions/tavo" ]; then
        # shellcheck source-path=SCRIPTDIR source=completion/tavo.bash
        . "$__tavo_here/../bash-completion/completions/tavo"
    elif [ -r "$__tavo_here/completion/tavo.bash" ]; then
        # shellcheck source-path=SCRIPTDIR source=completion/tavo.bash
        . "$__tavo_here/completion/tavo.bash"
    fi
fi
unset __tavo_here

tavo() {
    local file status dir dirs
    if [ "$BASHPID" = "$$" ]; then
        __tavo_handoff || return 1
        file=$__tavo_file
    else
        # A subshell (a background job, a pipeline) runs beside the shell: a file of its own.
        file=$(mktemp "${TMPDIR:-/tmp}/tavo.XXXXXX") || return 1
    fi
    TAVO_CD_FILE=$file command "$__tavo_bin" "$@"
    status=$?
    # 137 is death by SIGKILL, which the program cannot catch: the terminal is left as
    # its pick list had it. See __tavo_restore_tty.
    [ "$status" -eq 137 ] && __tavo_restore_tty
    # The directory, then the other drives' directories (one "C:\src" line each), for the
    # next run: the whole file in one read, then split.
    # read ends with status 1 at the end of the file: kept out of the status (set -e).
    local text=''
    IFS= read -r -d '' text <"$file" || :
    [ "$file" = "$__tavo_file" ] || command rm -f -- "$file"
    dir=${text%%$'\n'*} dirs=${text#*$'\n'}
    dirs=${dirs%$'\n'}
    [ -n "$dirs" ] && [ "$dirs" != "${TAVO_DIRS-}" ] && export TAVO_DIRS="$dirs"
    if [ -n "$dir" ] && [ "$dir" != "$PWD" ]; then
        builtin cd -- "$dir" || return
        # The program has already dealt with the history for its own change (/B and /S
        # keep it as it is), so the recording below must not add it again.
        __tavo_recorded=$PWD
    fi
    return "$status"
}

# The shell's hand-off file, made on first use (the one process this costs) and removed
# when the shell exits; emptied before each run, so that a run that ends before its
# hand-off (a malformed drive map, --version) leaves nothing to read. A file that is no
# longer a plain file of ours (removed by a cleaner of the temporary directory) is made anew.
__tavo_file=
__tavo_handoff() {
    if [[ -f $__tavo_file && ! -L $__tavo_file && -O $__tavo_file ]]; then
        : >|"$__tavo_file"
        return
    fi
    __tavo_file=$(mktemp "${TMPDIR:-/tmp}/tavo.XXXXXX") || return
    [ -n "${__tavo_exit_set-}" ] && return
    # The EXIT trap already there runs after the removal.
    local previous
    previous=$(trap -p EXIT)  # "trap -- 'command' EXIT", quoted for eval
    __tavo_exit_before=
    [ -n "$previous" ] && eval "__tavo_exit_command $previous"
    # shellcheck disable=SC2016
    trap -- '[ -n "$__tavo_file" ] && command rm -f -- "$__tavo_file"; eval "$__tavo_exit_before"' EXIT
    __tavo_exit_set=1
}
__tavo_exit_command() { __tavo_exit_before=$3; }

# The terminal after a SIGKILL of the program, on /dev/tty (standard output may be
# redirected; nothing is done when /dev/tty does not open): from terminfo, keypad off,
# attributes off, cursor shown, the main screen; then the line modes the program's raw mode
# turns off (canonical input, echo, signal keys, CR to NL in, NL to CR NL out) on again and
# its no-flush off. Control characters, sizes and other flags stay as they are, unlike
# `stty sane`; XON/XOFF flow control and interrupt on break, which the raw mode also
# turns off, stay off, as it cannot be known whether they were on.
__tavo_restore_tty() {
    {
        printf '%s\n' rmkx sgr0 rmcup cnorm | command tput -S
        command stty icanon echo isig iexten icrnl onlcr -noflsh
    } 2>/dev/null >/dev/tty </dev/tty
}

# Recording: at each prompt, when the directory differs from the one last seen, tavo /A,
# quietly: its output is discarded, its status ignored, no hand-off file is given (so it
# never moves the shell), and TERM=dumb keeps it off the terminal, so that a drive fault
# ends it at once instead of asking at the prompt. Appended to PROMPT_COMMAND, string or
# array, after what is there; the status of the last command is kept for the prompt.
# Another tavo may hold the history (a pop-up waiting for an answer): the run waits for it
# 200 ms only (TAVO_LOCK_WAIT), and on status 9, "history busy", the directory is not
# taken as recorded, so the next prompt tries again.
__tavo_record() {
    local status=$?
    if [ "$PWD" != "$__tavo_recorded" ]; then
        __tavo_recorded=$PWD
        TAVO_CD_FILE='' TAVO_LOCK_WAIT=200 TERM=dumb command "$__tavo_bin" /A >/dev/null 2>&1 </dev/null
        [ $? -eq 9 ] && __tavo_recorded=
    fi
    return "$status"
}

if [ "${TAVO_RECORD-}" = 1 ]; then
    __tavo_recorded=$PWD
    if [[ -v PROMPT_COMMAND && ${PROMPT_COMMAND@a} == *a* ]]; then
        [[ " ${PROMPT_COMMAND[*]} " == *" __tavo_record "* ]] || PROMPT_COMMAND+=(__tavo_record)
    elif [ -z "${PROMPT_COMMAND-}" ]; then
        PROMPT_COMMAND=__tavo_record
    elif [[ $PROMPT_COMMAND != *__tavo_record* ]]; then
        PROMPT_COMMAND=$PROMPT_COMMAND$'\n'__tavo_record
    fi
fi
