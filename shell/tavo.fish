# tavo for fish: runs the program and carries its change of drive and directory into this
# shell. Add to ~/.config/fish/config.fish:  source /path/to/tavo/shell/tavo.fish
# The program is the build/tavo next to this script's folder (a source tree), else the
# bin/tavo of the prefix it is installed under, else the first tavo on PATH.
# With TAVO_RECORD=1 set before this file is loaded, every directory the shell changes to
# is added to the history (tavo /A). Tab completes DOS paths, switches and, on an empty
# word, the history (completion/tavo.fish).

set -l __tavo_here (builtin realpath (dirname (status --current-filename)))
if test -x "$__tavo_here/../build/tavo"
    set -g __tavo_bin "$__tavo_here/../build/tavo"
else if test -x "$__tavo_here/../../bin/tavo"
    set -g __tavo_bin "$__tavo_here/../../bin/tavo"
else
    set -g __tavo_bin tavo
end

# Completion: fish finds a tavo.fish of its completion path itself (the vendor copy); else
# the copy installed under the same prefix, else the copy of this source tree.
set -l __tavo_vendor
for dir in $fish_complete_path
    test -r $dir/tavo.fish; and set __tavo_vendor $dir/tavo.fish; and break
end
if not set -q __tavo_vendor[1]
    for file in $__tavo_here/../fish/vendor_completions.d/tavo.fish $__tavo_here/completion/tavo.fish
        if test -r $file
            source $file
            break
        end
    end
end

function tavo --description 'Change drive and directory, and back again'
    __tavo_handoff; or return 1
    TAVO_CD_FILE=$__tavo_file command $__tavo_bin $argv
    set -l tavo_status $status
    # 137 is death by SIGKILL, which the program cannot catch: the terminal is left as
    # its pick list had it. See __tavo_restore_tty.
    test $tavo_status -eq 137; and __tavo_restore_tty
    # The directory, then the other drives' directories (one "C:\src" line each), for the
    # next run. Read with builtins only, the bytes as they are.
    set -l dir
    set -l dirs
    begin
        read dir
        read -z dirs
    end <$__tavo_file
    test -n "$dirs"; and test "$dirs" != "$TAVO_DIRS"; and set -gx TAVO_DIRS $dirs
    if test -n "$dir"; and test "$dir" != "$PWD"
        # The program has already dealt with the history for its own change (/B and /S
        # keep it as it is): the recording handler lets this change pass.
        set -g __tavo_changing 1
        builtin cd -- $dir
        set -l cd_status $status
        set -e __tavo_changing
        set -g __tavo_recorded $PWD
        test $cd_status -eq 0; or return $cd_status
    end
    return $tavo_status
end

# The shell's hand-off file, made on first use (the one process this costs) and removed
# when the shell exits (the fish_exit event); emptied before each run, so that a run that
# ends before its hand-off (a malformed drive map, --version) leaves nothing to read. A file
# that is no longer a plain file of ours (removed by a cleaner of the temporary directory)
# is made anew. fish runs a function in the shell itself, also when it is put in the
# background (tavo &) or in a pipeline, so one file serves every run.
function __tavo_handoff --description 'Empty or make the tavo hand-off file'
    if not test -L "$__tavo_file"; and test -f "$__tavo_file" -a -O "$__tavo_file"
        true >$__tavo_file
        return 0
    end
    set -l tmp /tmp
    set -q TMPDIR[1]; and test -n "$TMPDIR"; and set tmp $TMPDIR
    set -g __tavo_file (mktemp "$tmp/tavo.XXXXXX"); or return 1
end
function __tavo_remove_handoff --on-event fish_exit --description 'Remove the tavo hand-off file'
    set -q __tavo_file[1]; and command rm -f -- $__tavo_file
end

# The terminal after a SIGKILL of the program, on /dev/tty (standard output may be
# redirected; nothing is done when /dev/tty does not open): from terminfo, keypad off,
# attributes off, cursor shown, the main screen; then the line modes the program's raw mode
# turns off (canonical input, echo, signal keys, CR to NL in, NL to CR NL out) on again and
# its no-flush off. Control characters, sizes and other flags stay as they are, unlike
# `stty sane`; XON/XOFF flow control and interrupt on break, which the raw mode also
# turns off, stay off, as it cannot be known whether they were on.
function __tavo_restore_tty --description 'Put the terminal back after tavo was killed'
    # Through sh: fish warns of a redirection that fails whatever its standard error is.
    command sh -c '{
        printf "%s\\n" rmkx sgr0 rmcup cnorm | tput -S
        stty icanon echo isig iexten icrnl onlcr -noflsh
    } >/dev/tty </dev/tty' 2>/dev/null
    return 0
end

# Recording: a handler of changes of PWD, beside those already there. When the directory
# differs from the one last recorded it runs tavo /A quietly: output discarded, status
# ignored, no hand-off file (so it never moves the shell), and TERM=dumb keeps it off the
# terminal, so a drive fault ends it at once instead of asking.
# Another tavo may hold the history (a pop-up waiting for an answer): the run waits for it
# 200 ms only (TAVO_LOCK_WAIT), and on status 9, "history busy", the directory is not
# taken as recorded and a handler of the next prompt tries again.
if test "$TAVO_RECORD" = 1
    set -g __tavo_recorded $PWD
    function __tavo_record --on-variable PWD --description 'Add each new directory to the tavo history'
        set -q __tavo_changing; and return 0
        test "$PWD" = "$__tavo_recorded"; and return 0
        set -g __tavo_recorded $PWD
        TAVO_CD_FILE= TAVO_LOCK_WAIT=200 TERM=dumb command $__tavo_bin /A >/dev/null 2>&1 </dev/null
        if test $status -eq 9
            set -g __tavo_recorded
            function __tavo_record_again --on-event fish_prompt
                functions -e __tavo_record_again
                __tavo_record
            end
        end
        return 0
    end
end
