# bash completion for tavo: switches, drive letters, the directories below a DOS path
# (matched ignoring case, spelt as on disk, with a trailing backslash), host directories
# for a word with a '/' or one starting with '.', and the history for an empty word. The
# candidates come from the program itself (TAVO_COMPLETE=bash), which knows the drive map;
# readline quotes them as the word is quoted ('C:\src\', "C:\\src\\" or C:\\src\\).
# Installed as bash-completion's completions/tavo; shell/tavo.bash loads it.

# The word as the program will see it: quotes and backslashes taken as bash takes them.
__tavo_dequote() {
    local raw=$1 quote='' c i
    REPLY=
    for ((i = 0; i < ${#raw}; i++)); do
        c=${raw:i:1}
        if [ "$quote" = "'" ]; then
            if [ "$c" = "'" ]; then quote=''; else REPLY+=$c; fi
        elif [ "$quote" = '"' ]; then
            if [ "$c" = '"' ]; then
                quote=''
            elif [ "$c" = "\\" ] && [[ ${raw:i+1:1} == [\"\\\$\`] ]]; then
                REPLY+=${raw:i+1:1}
                i=$((i + 1))
            else
                REPLY+=$c
            fi
        elif [ "$c" = "'" ] || [ "$c" = '"' ]; then
            quote=$c
        elif [ "$c" = "\\" ]; then
            REPLY+=${raw:i+1:1}
            i=$((i + 1))
        else
            REPLY+=$c
        fi
    done
}

_tavo() {
    local cur=${COMP_WORDS[COMP_CWORD]} lead='' word candidate
    # bash splits words at ':' (COMP_WORDBREAKS), so an unquoted C:\\sr arrives as "C", ":"
    # and "\\sr": the candidates then replace only what follows the colon.
    if [ "$cur" = : ] && ((COMP_CWORD >= 1)); then
        lead=${COMP_WORDS[COMP_CWORD - 1]}: cur=''
    elif ((COMP_CWORD >= 2)) && [ "${COMP_WORDS[COMP_CWORD - 1]}" = : ]; then
        lead=${COMP_WORDS[COMP_CWORD - 2]}:
    fi
    local before=${COMP_LINE:0:COMP_POINT}
    [ "${before%"$lead$cur"}" != "$before" ] || lead=''
    __tavo_dequote "$lead"
    local skip=${#REPLY}
    __tavo_dequote "$lead$cur"
    word=$REPLY
    # ~/ and ~user/ as bash expands them (a user name of the usual characters only); the
    # candidates are given back as typed.
    local tilde='' home=''
    if [[ $word =~ ^(~[A-Za-z0-9._-]*)/ ]]; then
        tilde=${BASH_REMATCH[1]}
        eval "home=$tilde"
        [ "$home" = "$tilde" ] && tilde='' || word=$home${word#"$tilde"}
    fi
    # A word whose quote is closed ('C:\src\' after a first Tab) would be given back
    # unquoted, every backslash and the colon escaped: it keeps its quotes instead.
    local closed=''
    if ((${#cur} > 1)) && [[ -z $lead && $cur == \'*\' && ${cur:1:${#cur}-2} != *\'* ]]; then
        closed=single
    elif ((${#cur} > 1)) && [[ -z $lead && $cur == \"*\" ]]; then
        closed=double
    fi
    COMPREPLY=()
    local directory=''
    while IFS= read -r candidate; do
        [ -n "$tilde" ] && candidate=$tilde${candidate#"$home"}
        # A host directory loses its '/': readline marks a directory itself (-o filenames),
        # which would show "name//" in a list and put "/" after the closing quote.
        if [[ $candidate == */ ]]; then
            candidate=${candidate%/} directory=1
        elif [[ $candidate == *\\ ]]; then
            directory=1
        fi
        case $closed in
        single) candidate="'${candidate//\'/\'\\\'\'}'" ;;
        double) candidate=${candidate//\\/\\\\} candidate=${candidate//\"/\\\"}
            candidate=${candidate//\$/\\\$} candidate="\"${candidate//\`/\\\`}\"" ;;
        esac
        COMPREPLY+=("${candidate:skip}")
    done < <(TAVO_COMPLETE=bash command "${__tavo_bin:-tavo}" "$word" 2>/dev/null)
    [ -n "$closed" ] && compopt -o noquote 2>/dev/null
    # A directory is completed without a space after it, so that the next name can follow.
    if ((${#COMPREPLY[@]} == 1)) && [ -z "$directory" ]; then
        compopt +o nospace 2>/dev/null
    fi
    return 0
}
# The program gives the order: the history most recent first, directories by name.
complete -o filenames -o nospace -o nosort -F _tavo tavo
