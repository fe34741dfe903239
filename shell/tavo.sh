# tavo for POSIX shells (dash, ksh93, mksh, yash, posh, busybox ash, bash --posix): runs the
# program and carries its change of drive and directory into this shell. Add to the shell's
# start-up file (~/.profile, ~/.kshrc, ~/.mkshrc, ~/.yashrc, or the file ENV names):
#   . /path/to/tavo/shell/tavo.sh
# Only POSIX sh is used; where a shell has something better (a prompt hook, its own process
# id, its own file name) it is used behind a test.
# The program is the build/tavo next to this script's folder (a source tree), else the
# bin/tavo of the prefix it is installed under, else the first tavo on PATH.
# With TAVO_RECORD=1 set before this file is loaded, every directory the shell changes to is
# added to the history (tavo /A) at the next prompt, in the shells that have a prompt hook
# (ksh93, yash, bash); dash, mksh, posh and ash have none: there only tavo's own changes
# are recorded.

# The file's own path, for the program beside it: bash and ksh93 name the file being read;
# the others keep it open while they read it (Linux: /proc/PID/fd), so it is found there,
# by the name ending in /tavo.sh.
# ksh93's own names (${.sh.file}) are bad substitutions elsewhere, which end dash at
# once: they are only evaluated where KSH_VERSION says ksh93.
__tavo_ksh93() {
    case ${KSH_VERSION-} in
    *' 93'*) return 0 ;;
    esac
    return 1
}
__tavo_here=
if [ -n "${BASH_VERSION-}" ]; then
    eval '__tavo_here=${BASH_SOURCE[0]-}'
elif __tavo_ksh93; then
    eval '__tavo_here=${.sh.file-}'
fi
__tavo_open_file() {  # the first file ending in /tavo.sh among the lines of ls -l
    while IFS= read -r __tavo_line; do
        case $__tavo_line in
        *' -> '*/tavo.sh) printf '%s\n' "${__tavo_line#* -> }"; return 0 ;;
        esac
    done
    return 0
}
if [ -z "$__tavo_here" ] && [ -d "/proc/$$/fd" ]; then
    __tavo_here=$(command ls -l "/proc/$$/fd" 2>/dev/null | __tavo_open_file)
fi
case $__tavo_here in
*/*) __tavo_here=$(cd -P -- "${__tavo_here%/*}" 2>/dev/null && pwd -P) ;;
?*) __tavo_here=$(pwd -P) ;;
esac
if [ -n "$__tavo_here" ] && [ -x "$__tavo_here/../build/tavo" ]; then
    __tavo_bin=$__tavo_here/../build/tavo
elif [ -n "$__tavo_here" ] && [ -x "$__tavo_here/../../bin/tavo" ]; then
    __tavo_bin=$__tavo_here/../../bin/tavo
else
    __tavo_bin=tavo
fi

# Completion, in yash: the completion/tavo installed under the same prefix, else the copy of
# this source tree. (yash loads a completion/tavo of its load path only when no
# completion/tavo function is defined, so the one loaded here is the one used.)
if [ -n "${YASH_VERSION-}" ]; then
    for __tavo_line in "$__tavo_here/../yash/completion/tavo" "$__tavo_here/completion/tavo.yash"; do
        if [ -r "$__tavo_line" ]; then
            # shellcheck disable=SC1090
            . "$__tavo_line"
            break
        fi
    done
fi
unset __tavo_here __tavo_line
unset -f __tavo_open_file

# A line break, for splitting what is read.
__tavo_nl='
'

# Whether this run is in a subshell (a background job, a pipeline, ( ... )), which runs
# beside the shell and must not share its file: bash and mksh give their own process id
# (BASHPID), ksh93 counts its subshells, which need not be processes of their own; the
# others read it from /proc/self, which names the process that opens it. All builtins.
if [ -n "${BASHPID-}" ]; then
    __tavo_subshell() { [ "$BASHPID" != "$$" ]; }
elif __tavo_ksh93; then
    eval '__tavo_subshell() { [ "${.sh.subshell}" -gt 0 ]; }'
elif [ -r /proc/self/stat ]; then
    __tavo_subshell() {
        read -r __tavo_pid __tavo_rest </proc/self/stat || return 1
        [ "$__tavo_pid" != "$$" ]
    }
else
    __tavo_subshell() { return 1; }
fi

# Whether test has -O (the file is the user's own): POSIX's has not, and posh's lacks it.
# Without it, no file can be trusted to stay ours, so each run makes its own.
# (Loaded under set -e, a false test must not end the shell: hence the ||.)
__tavo_has_owner='' __tavo_probe=0
# shellcheck disable=SC2319 # the status of the test is what is wanted
[ -O / ] 2>/dev/null || __tavo_probe=$?
case $__tavo_probe in
0 | 1) __tavo_has_owner=1 ;;
esac
unset __tavo_probe
__tavo_owned() { [ -f "$1" ] && [ ! -L "$1" ] && [ -O "$1" ]; }

tavo() {
    if __tavo_subshell || [ -z "$__tavo_has_owner" ]; then
        # A file of this run's own, removed after it.
        __tavo_run_file=$(command mktemp "${TMPDIR:-/tmp}/tavo.XXXXXX") || return 1
    elif __tavo_owned "$__tavo_file"; then
        : >|"$__tavo_file" || return 1
        __tavo_run_file=$__tavo_file
    else
        __tavo_handoff || return 1
        __tavo_run_file=$__tavo_file
    fi
    # Under set -e, a failing program must end only this function, with its status.
    __tavo_status=0
    TAVO_CD_FILE=$__tavo_run_file command "$__tavo_bin" "$@" || __tavo_status=$?
    # Death by SIGKILL, which the program cannot catch, leaves the terminal as its pick list
    # had it: 137 (128 + 9) in most shells, 265 in ksh93, 393 in yash. See __tavo_restore_tty.
    case $__tavo_status in
    137 | 265 | 393) __tavo_restore_tty ;;
    esac
    # The directory, then the other drives' directories (one "C:\src" line each), for the
    # next run, read with builtins, as bytes (the C locale: bash's read in a UTF-8 locale
    # runs past a line break after a byte that is not UTF-8).
    __tavo_dir='' __tavo_dirs='' __tavo_line='' __tavo_lc=${LC_ALL-} __tavo_lc_set=${LC_ALL+1}
    LC_ALL=C
    {
        IFS= read -r __tavo_dir || :
        while IFS= read -r __tavo_line || [ -n "$__tavo_line" ]; do
            __tavo_dirs=$__tavo_dirs$__tavo_nl$__tavo_line
            __tavo_line=
        done
    } <"$__tavo_run_file"
    if [ -n "$__tavo_lc_set" ]; then LC_ALL=$__tavo_lc; else unset LC_ALL; fi
    [ "$__tavo_run_file" = "$__tavo_file" ] || command rm -f -- "$__tavo_run_file"
    __tavo_dirs=${__tavo_dirs#"$__tavo_nl"}
    if [ -n "$__tavo_dirs" ] && [ "$__tavo_dirs" != "${TAVO_DIRS-}" ]; then
        TAVO_DIRS=$__tavo_dirs
        export TAVO_DIRS
    fi
    if [ -n "$__tavo_dir" ] && [ "$__tavo_dir" != "$PWD" ]; then
        cd -- "$__tavo_dir" || return
        # The program has already dealt with the history for its own change (/B and /S
        # keep it as it is), so the recording must not add it again.
        __tavo_recorded=$PWD
    fi
    return "$__tavo_status"
}

# The shell's hand-off file, made on first use (the one process this costs) and removed
# when the shell exits (an EXIT trap, which then runs the EXIT trap set before it, and a
# HUP trap that exits, where none was set: not every shell runs its EXIT trap on a hangup);
# emptied before each run, so that a run that ends before its hand-off (a malformed drive
# map, --version) leaves nothing to read. A file that is no longer a plain file of ours
# (removed by a cleaner of the temporary directory) is made anew, but the traps only once.
__tavo_file=
__tavo_handoff() {
    __tavo_file=$(command mktemp "${TMPDIR:-/tmp}/tavo.XXXXXX") || return
    [ -n "${__tavo_exit_set-}" ] && return
    # The traps already set, listed by the shell as commands (trap -- 'command' EXIT), into
    # the new file, as $(trap) gives nothing in some shells; the EXIT one is taken out.
    trap >|"$__tavo_file"
    __tavo_traps=$__tavo_nl
    while IFS= read -r __tavo_line || [ -n "$__tavo_line" ]; do
        __tavo_traps=$__tavo_traps$__tavo_line$__tavo_nl
        __tavo_line=
    done <"$__tavo_file"
    : >|"$__tavo_file"
    __tavo_exit_before=
    case $__tavo_traps in
    *"' EXIT$__tavo_nl"*)
        __tavo_traps=${__tavo_traps%%"' EXIT$__tavo_nl"*}
        eval "__tavo_exit_before=${__tavo_traps##*"${__tavo_nl}trap -- "}'"
        ;;
    esac
    case $__tavo_traps in
    *" HUP$__tavo_nl"* | *" SIGHUP$__tavo_nl"*) ;;
    *) trap 'exit 129' HUP ;;
    esac
    unset __tavo_traps __tavo_line
    # shellcheck disable=SC2016
    trap '[ -n "$__tavo_file" ] && command rm -f -- "$__tavo_file"; eval "$__tavo_exit_before"' EXIT
    __tavo_exit_set=1
}

# The terminal after a SIGKILL of the program, on /dev/tty (standard output may be
# redirected; nothing is done when /dev/tty does not open): from terminfo, keypad off,
# attributes off, the main screen, cursor shown; then the line modes the program's raw mode
# turns off (canonical input, echo, signal keys, CR to NL in, NL to CR NL out) on again and
# its no-flush off. Control characters, sizes and other flags stay as they are, unlike
# `stty sane`; XON/XOFF flow control and interrupt on break, which the raw mode also
# turns off, stay off, as it cannot be known whether they were on.
__tavo_restore_tty() {
    {
        {
            printf '%s\n' rmkx sgr0 rmcup cnorm | command tput -S
            command stty icanon echo isig iexten icrnl onlcr -noflsh
        } >/dev/tty </dev/tty
    } 2>/dev/null
    return 0
}

# Recording: at each prompt, when the directory differs from the one last seen, tavo /A,
# quietly: its output is discarded, its status ignored, no hand-off file is given (so it
# never moves the shell), and TERM=dumb keeps it off the terminal, so that a drive fault
# ends it at once instead of asking at the prompt. Another tavo may hold the history (a
# pop-up waiting for an answer): the run waits for it 200 ms only (TAVO_LOCK_WAIT), and on
# status 9, "history busy", the directory is not taken as recorded, so the next prompt
# tries again. The status of the last command is kept for the prompt.
__tavo_record() {
    __tavo_record_status=$?
    if [ "$PWD" != "${__tavo_recorded-}" ]; then
        __tavo_recorded=$PWD
        if TAVO_CD_FILE='' TAVO_LOCK_WAIT=200 TERM=dumb command "$__tavo_bin" /A >/dev/null 2>&1 </dev/null; then
            :
        elif [ $? -eq 9 ]; then
            __tavo_recorded=
        fi
    fi
    return "$__tavo_record_status"
}

# The hooks: bash and yash run PROMPT_COMMAND before each prompt (yash: each of its
# values), ksh93 a get discipline of PS1 each time the prompt is expanded; ksh93 keeps one
# per variable, so this takes the place of a PS1.get of the user's (define yours after
# this file, calling __tavo_record). dash, mksh, posh and ash have none.
if [ "${TAVO_RECORD-}" = 1 ]; then
    __tavo_recorded=$PWD
    if [ -n "${YASH_VERSION-}" ]; then
        eval 'case " ${PROMPT_COMMAND[*]-} " in
        *" __tavo_record "*) ;;
        *) PROMPT_COMMAND=(${PROMPT_COMMAND+"${PROMPT_COMMAND[@]}"} __tavo_record) ;;
        esac'
    elif [ -n "${BASH_VERSION-}" ]; then
        case ${PROMPT_COMMAND-} in
        *__tavo_record*) ;;
        '') PROMPT_COMMAND=__tavo_record ;;
        *) PROMPT_COMMAND=$PROMPT_COMMAND${__tavo_nl}__tavo_record ;;
        esac
    elif __tavo_ksh93; then
        eval 'function PS1.get { __tavo_record; }'
    fi
fi
