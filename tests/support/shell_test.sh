# Sourced first by the tests that run one shell's function in that real shell (tests/shell,
# tests/install): takes the arguments SHELL PROGRAM SHELL_DIR, skips the test (77) when the
# shell is missing, and makes a scratch folder $work (its path free of symbolic links) that
# is removed when the test ends.
set -u
shell=$1 program=$2 shell_dir=$3
command -v "$shell" >/dev/null || { echo "$shell not installed"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
work=$(cd -P -- "$work" && pwd -P)
