#!/usr/bin/env bash
# Bytes written to the terminal for the first full frame of a screen and for one move of a
# highlighted bar (the demo program in a pseudo-terminal, read back through libvterm).
# Usage: bench/terminal_bytes.sh [build directory]   (default: build)
set -euo pipefail
build="${1:-build}"
exec "$build/tests/terminal_bytes_bench" --benchmark_counters_tabular=true
