# fish completion for tavo: switches, drive letters, the directories below a DOS path
# (matched ignoring case, spelt as on disk, with a trailing backslash), host directories
# for a word with a '/' or one starting with '.', and the history for an empty word. The
# candidates come from the program itself (TAVO_COMPLETE=fish), which knows the drive map;
# fish escapes them as the token is quoted ('C:\\src\\' or C:\\src\\). Installed in fish's
# vendor_completions.d; shell/tavo.fish loads it when fish would not find it.

function __tavo_complete_word --description 'Candidates for the word tavo is to complete'
    set -l program tavo
    set -q __tavo_bin[1]; and set program $__tavo_bin
    # The token as the program will see it: quotes and backslashes taken as fish takes them.
    set -l word (commandline -ct | string unescape)
    # ~/ and ~user/: host directories, which fish's own directory completion gives with the
    # ~ kept as typed (a candidate of ours that starts with ~ would be escaped).
    if string match -q -r -- '^~[^/]*/' "$word"
        __fish_complete_directories (commandline -ct) ''
        return
    end
    # fish keeps an open quote only for a candidate that extends the token as typed; one that
    # differs in case would replace the token unquoted. In a quoted token the typed part
    # keeps the case it was typed in, so that the quote stays.
    if not string match -q -r -- '^[\'"]' (commandline -ct)
        TAVO_COMPLETE=fish command $program "$word" 2>/dev/null
        return
    end
    set -l typed (string length -- "$word")
    for candidate in (TAVO_COMPLETE=fish command $program "$word" 2>/dev/null)
        if test "$typed" -gt 0; and test (string lower -- (string sub -l $typed -- "$candidate")) = (string lower -- "$word")
            printf '%s\n' "$word"(string sub -s (math $typed + 1) -- "$candidate")
        else
            printf '%s\n' "$candidate"
        end
    end
end
# Kept in order (-k): the program gives it, the history most recent first.
complete -c tavo -f -k -a '(__tavo_complete_word)'
