#!/usr/bin/env bash
# Installs what building and the tests need, builds with warnings as errors
# and runs every test (unit tests and the self test).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --test
# A fresh checkout has nothing to reuse, and the compiler cache cannot keep
# files that read precompiled headers: compile without it.
export CCACHE_DISABLE=1
cmake --preset ci
cmake --build --preset ci -j "$(nproc)"
# The tests on an X server watch a real program with real timing: at most
# one test a core runs at a time (two to four), so that on a small machine
# they still get the processor they wait on.
jobs=$(nproc)
if [ "$jobs" -gt 4 ]; then jobs=4; fi
if [ "$jobs" -lt 2 ]; then jobs=2; fi
ctest --preset ci -j "$jobs"
