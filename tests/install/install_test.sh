#!/usr/bin/env bash
# Installs the build into a temporary prefix (with a space in its name) and checks what
# lands there: the program, the shell functions, the man page and TAVO.TXT in the GNU
# layout, the man page rendering without warnings, and each installed shell function moving
# its real shell with the installed program, not another tavo on PATH.
# Usage: install_test.sh CMAKE BUILD_DIR SOURCE_DIR
set -u
cmake=$1 build=$2 source=$3

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
work=$(cd -P -- "$work" && pwd -P)
prefix="$work/my prefix"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# shellcheck source-path=SCRIPTDIR/../support source=shells_move.sh
. "${BASH_SOURCE[0]%/*}/../support/shells_move.sh"

if ! "$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    cat -- "$work/install.log"
    echo "FAIL: cmake --install"
    exit 1
fi

# Exactly these files, nothing else (no README, no build files).
expected=$'bin/tavo\nshare/bash-completion/completions/tavo\nshare/doc/tavo/TAVO.TXT\nshare/elvish/lib/tavo.elv\nshare/fish/vendor_completions.d/tavo.fish\nshare/man/man1/tavo.1\nshare/tavo/tavo.bash\nshare/tavo/tavo.elv\nshare/tavo/tavo.fish\nshare/tavo/tavo.sh\nshare/tavo/tavo.xsh\nshare/tavo/tavo.zsh\nshare/yash/completion/tavo\nshare/zsh/vendor-completions/_tavo'
got=$(cd -- "$prefix" && find . -type f -printf '%P\n' | LC_ALL=C sort)
[ "$got" = "$expected" ] || fail "installed files: expected [$expected], got [$got]"
[ -x "$prefix/bin/tavo" ] || fail "bin/tavo is not executable"
for f in tavo.bash tavo.zsh tavo.fish tavo.sh tavo.elv tavo.xsh; do
    cmp -s -- "$source/shell/$f" "$prefix/share/tavo/$f" || fail "share/tavo/$f differs from shell/$f"
done
cmp -s -- "$source/man/tavo.1" "$prefix/share/man/man1/tavo.1" || fail "man page differs from man/tavo.1"
for pair in tavo.bash:bash-completion/completions/tavo _tavo:zsh/vendor-completions/_tavo \
    tavo.fish:fish/vendor_completions.d/tavo.fish tavo.yash:yash/completion/tavo ../tavo.elv:elvish/lib/tavo.elv; do
    cmp -s -- "$source/shell/completion/${pair%%:*}" "$prefix/share/${pair#*:}" ||
        fail "share/${pair#*:} differs from shell/completion/${pair%%:*}"
done
cmp -s -- "$build/TAVO.TXT" "$prefix/share/doc/tavo/TAVO.TXT" || fail "TAVO.TXT differs from the build's"

# --help names the installed copy's own files: the shell functions under share/tavo, each
# quoted for its shell (the prefix holds a space), and TAVO.TXT under share/doc/tavo.
help=$(cd / && HOME="$work" "$prefix/bin/tavo" --help 2>&1)
for line in "    . '$prefix/share/tavo/tavo.bash'" "    source '$prefix/share/tavo/tavo.zsh'" \
    "    source '$prefix/share/tavo/tavo.fish'" "TAVO.TXT is $prefix/share/doc/tavo/TAVO.TXT (also: man tavo)"; do
    grep -qxF -- "$line" <<<"$help" || fail "--help lacks the line [$line]: $help"
done

# The user's shell ($SHELL) comes first, with its own file and line for the installed copy:
# one row per shell, as SHELL|more environment|the lines its entry starts with.
while IFS='|' read -r shell more expected; do
    more=${more//@/$prefix/share} expected=${expected//@/$prefix/share}
    help=$(cd / && env -u ENV -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$work" SHELL="$shell" \
        XDG_DATA_DIRS=/nonexistent ${more:+"$more"} "$prefix/bin/tavo" --help 2>&1)
    entry=$(sed -n '/^Only the shell function/{n;p;n;p;n;p;n;p}' <<<"$help")
    expected=${expected//\\n/$'\n'}
    [ "${entry:0:${#expected}}" = "$expected" ] || fail "--help for SHELL=$shell $more: [$entry], not [$expected]"
done <<'ROWS'
/bin/dash||  in ~/.profile (login shells) or the file ENV names:\n    . '@/tavo/tavo.sh'\n  in ~/.bashrc:
/usr/bin/ksh93|ENV=$HOME/.shinit|  in $HOME/.shinit:\n    . '@/tavo/tavo.sh'\n  in ~/.bashrc:
/usr/bin/xonsh||  in ~/.xonshrc:\n    source '@/tavo/tavo.xsh'\n  in ~/.bashrc:
/usr/bin/elvish|XDG_DATA_DIRS=/usr/share:@|  in ~/.config/elvish/rc.elv:\n    use tavo\n  in ~/.bashrc:
/usr/bin/elvish||  once:\n    mkdir -p ~/.config/elvish/lib; ln -s '@/tavo/tavo.elv' ~/.config/elvish/lib/\n  in ~/.config/elvish/rc.elv:
/bin/tcsh||  in ~/.bashrc:\n    . '@/tavo/tavo.bash'\n  in ~/.zshrc:
ROWS
# On elvish's path (XDG_DATA_DIRS), the installed module is what `use tavo` loads.
if command -v elvish >/dev/null; then
    loaded=$(HOME="$work" XDG_DATA_DIRS="$prefix/share" timeout 20 elvish -norc -c 'use tavo; echo $tavo:tavo~' 2>&1)
    [[ $loaded == "<closure "* ]] || fail "elvish's use tavo with the installed module: $loaded"
fi

# The man page: rendered by man with groff's warnings on, nothing on the error stream, and
# every section there.
if command -v man >/dev/null; then
    MANWIDTH=80 LC_ALL=C man --warnings -l "$prefix/share/man/man1/tavo.1" >"$work/man.txt" 2>"$work/man.err"
    [ -s "$work/man.err" ] && fail "man reports: $(cat -- "$work/man.err")"
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "SHELL FUNCTIONS" "DRIVE MAP" "HISTORY FILE" \
        HAND-OFF ENVIRONMENT "EXIT STATUS" FILES; do
        grep -qx -- "$section" "$work/man.txt" || fail "man page has no section $section"
    done
    # Manual pages are read in 80 columns.
    long=$(awk 'length > 80' "$work/man.txt")
    [ -z "$long" ] || fail "man page lines over 80 columns: $long"
else
    echo "man not installed: man page rendering not checked"
fi

# Each shell loads its installed function and moves with it. A decoy tavo first on PATH
# would leave the shell where it was: the function must run the installed program.
shells_move "$prefix/share/tavo"

# The installed functions load the completion installed in the shell's vendor place under
# the same prefix; a copy the shell finds by itself (a vendor copy elsewhere) is left to it.
where_loaded() {  # where_loaded SHELL SETUP: prints the file the completion came from
    case $1 in
    bash) bash --norc -c "$2 . '$prefix/share/tavo/tavo.bash'; shopt -s extdebug; declare -F _tavo | cut -d' ' -f3-" ;;
    zsh) zsh -f -c "$2 source '$prefix/share/tavo/tavo.zsh'; print -r -- \${^fpath}/_tavo(N[1])" ;;
    fish) fish --no-config -c "$2 source '$prefix/share/tavo/tavo.fish'; functions --details __tavo_complete_word" ;;
    esac 2>&1 | { IFS= read -r file; [[ $file == /* ]] && file=$(realpath -m -- "$file"); printf '%s' "$file"; }
}
mkdir -p "$work/vendor"
cp -- "$source/shell/completion/_tavo" "$source/shell/completion/tavo.fish" "$work/vendor/"
for shell in bash zsh fish; do
    command -v "$shell" >/dev/null || continue
    case $shell in
    bash) own="$prefix/share/bash-completion/completions/tavo" other="complete -F : tavo;" ;;
    zsh) own="$prefix/share/zsh/vendor-completions/_tavo" other="fpath=('$work/vendor' \$fpath);" ;;
    fish) own="$prefix/share/fish/vendor_completions.d/tavo.fish" other="set -p fish_complete_path '$work/vendor';" ;;
    esac
    got=$(where_loaded $shell "")
    [ "$got" = "$own" ] || fail "$shell: completion loaded from [$got], expected [$own]"
    got=$(where_loaded $shell "$other")
    case $shell in
    bash) [ -z "$got" ] || fail "bash: completion loaded from [$got] over one already set" ;;
    zsh) [ "$got" = "$work/vendor/_tavo" ] || fail "zsh: _tavo found at [$got], expected the vendor copy" ;;
    fish) [ "$got" = "n/a" ] || [ "$got" = - ] || fail "fish: completion loaded from [$got] over the vendor copy" ;;
    esac
done

[ "$failures" -eq 0 ] || exit 1
echo "installed and working under the prefix"
