#!/usr/bin/env bash
# Benchmark, not a test: /S of the real binary in a pseudo-terminal (start to first full
# frame beside the harness's floor, write() calls and bytes of the first frame and of a bar
# move counted with strace, wake-ups and CPU over 10 s of waiting, then how fast a key
# arrives). Builds its driver against the test harness; needs strace.
# Usage: bench/picklist_terminal.sh [BUILD_DIR]   (default: build)
set -euo pipefail
here=$(cd -- "$(dirname -- "$0")" && pwd)
source_dir=$(dirname -- "$here")
build=${1:-$source_dir/build}
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
g++ -std=c++20 -O2 -I"$source_dir/tests/harness" "$here/picklist_terminal.cc" \
    "$source_dir/tests/harness/harness.cpp" $(pkg-config --cflags --libs vterm) -lutil \
    -o "$work/driver"
"$work/driver" "$build/tavo"
