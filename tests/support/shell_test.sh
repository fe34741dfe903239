# Sourced first by the tests that run one shell's function in that real shell (tests/shell,
# tests/install): takes the arguments SHELL PROGRAM SHELL_DIR, skips the test (77) when the
# shell is missing, and makes a scratch folder $work (its path free of symbolic links) that
# is removed when the test ends. It also gives `expect`, the check of one file the shell
# script wrote into $OUT.
set -u
shell=$1 program=$2 shell_dir=$3
# The POSIX shells share tavo.sh: $file is the shell's file, $run the command that runs a
# script in the shell, $posix 1 for those (their scripts say cd, not builtin cd).
posix=0 file=tavo.$shell run=("$shell")
case $shell in
dash | ksh | mksh | yash | posh) posix=1 file=tavo.sh ;;
busybox) posix=1 file=tavo.sh run=(busybox sh) ;;
bash-posix) posix=1 file=tavo.sh run=(bash --posix) ;;
elvish) file=tavo.elv run=(elvish -norc) ;;
xonsh) file=tavo.xsh run=(xonsh --no-rc) ;;
esac
command -v "${run[0]}" >/dev/null || { echo "$shell not installed"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
work=$(cd -P -- "$work" && pwd -P)

expect() {  # expect FILE TEXT WHAT: $OUT/FILE holds TEXT (one final newline aside), else counts a failure
    local got
    got=$(cat -- "$OUT/$1" 2>/dev/null; printf x)
    got=${got%x}
    got=${got%$'\n'}
    if [ "$got" != "$2" ]; then
        printf '%s: %s: expected [%q], got [%q]\n' "$shell" "$3" "$2" "$got"
        failures=$((failures + 1))
    fi
}

# elvish: links the function under test ($work/tree/shell/tavo.elv) onto elvish's module
# path, $work/config (the test runs elvish with XDG_CONFIG_HOME there), and prints a script's
# first lines: the module's function as `tavo`, and `status`, a run's exit status (elvish
# makes a failure an exception).
elvish_prelude() {
    mkdir -p "$work/config/elvish/lib"
    ln -s -- "$work/tree/shell/tavo.elv" "$work/config/elvish/lib/tavo.elv"
    cat <<'PRELUDE'
use tavo
var tavo~ = $tavo:tavo~
fn status {|@a| try { tavo $@a > /dev/null; put 0 } catch e { put $e[reason][exit-status] } }
PRELUDE
}
