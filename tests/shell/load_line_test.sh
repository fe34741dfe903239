#!/usr/bin/env bash
# The line --help gives for one shell ($SHELL), run in that real shell, loads the function
# from a program's folder whose name holds a quote, a backslash, double quotes, a command
# substitution and backquotes: each shell reads the path quoted for it as the one path it
# is, and runs nothing from the name. The entry also names the start-up file that shell
# reads. elvish gets its once-only link into its lib folder, then `use tavo`.
# Usage: load_line_test.sh SHELL PROGRAM SHELL_DIR
# shellcheck source-path=SCRIPTDIR/../support source=shell_test.sh
. "${BASH_SOURCE[0]%/*}/../support/shell_test.sh"
failures=0
fail() { echo "FAIL: $shell: $*"; failures=$((failures + 1)); }

# A copy, not a link: the program finds its shell folder from its own path.
folder="$work/it's \\ \"q\" \$(touch pwned) \`touch pwned\` \$HOME dir"
mkdir -p -- "$folder/build" "$folder/shell" "$work/home" "$work/bin"
cp -- "$program" "$folder/build/tavo"
# Stand-in function files: each, once loaded, writes "loaded" to $MARK.
for stub in tavo.bash tavo.zsh tavo.sh; do echo 'echo loaded >"$MARK"' >"$folder/shell/$stub"; done
echo 'echo loaded >$MARK' >"$folder/shell/tavo.fish"
echo 'echo loaded > $E:MARK' >"$folder/shell/tavo.elv"
echo 'echo loaded > $MARK' >"$folder/shell/tavo.xsh"

# SHELL's base name, and the start-up file the entry names (HOME, ENV and the XDG folders
# at their defaults).
name=$shell
case $shell in
bash) rc='~/.bashrc' ;;
zsh) rc='~/.zshrc' ;;
fish) rc='~/.config/fish/config.fish' ;;
dash | busybox) rc='~/.profile (login shells) or the file ENV names' ;;
posh) rc='~/.profile (login shells)' ;;
ksh) rc='~/.kshrc' ;;
mksh) rc='~/.mkshrc' ;;
yash) rc='~/.yashrc' ;;
elvish) rc='~/.config/elvish/rc.elv' ;;
xonsh) rc='~/.xonshrc' ;;
esac

entry() {  # entry SHELL_PATH: the first entry of --help's shell lines, one line each
    (cd "$work" && env -u ENV -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$work/home" SHELL="$1" \
        XDG_DATA_DIRS="$work/none" timeout 20 "$folder/build/tavo" --help 2>&1) |
        sed -n '/^Only the shell function/{n;p;n;p;n;p;n;p}'
}
mapfile -t lines < <(entry "/nonexistent/$name")
first=
if [ "${lines[0]-}" = "  once:" ]; then
    first=${lines[1]#    }
    lines=("${lines[@]:2}")
fi
[ "${lines[0]-}" = "  in $rc:" ] || fail "the entry names [${lines[0]-}], not [  in $rc:]"
line=${lines[1]-}
line=${line#    }
[ "$shell" = elvish ] && [ -z "$first" ] && fail "no link for a module elvish cannot find"

run_line() {  # run_line TEXT: TEXT as a command line of the shell, from $work
    (cd "$work" && HOME="$work/home" MARK="$work/mark" timeout 60 "${run[@]}" -c "$1" </dev/null)
}
if [ -n "$first" ]; then
    run_line "$first" || fail "the once-only line failed: $first"
fi
run_line "$line" || fail "the line failed: $line"
[ "$(cat -- "$work/mark" 2>/dev/null)" = loaded ] || fail "the line did not load the function: $line"
[ -e "$work/pwned" ] && fail "the folder's name ran a command: $first $line"

# ksh is the shell it links to: ksh93 and mksh read different files.
if [ "$shell" = mksh ]; then
    ln -s -- "$(command -v mksh)" "$work/bin/ksh"
    mapfile -t lines < <(entry "$work/bin/ksh")
    [ "${lines[0]-}" = "  in ~/.mkshrc:" ] || fail "ksh linked to mksh: [${lines[0]-}]"
fi

[ "$failures" -eq 0 ] || exit 1
echo "$shell: the load line loads the function"
