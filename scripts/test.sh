#!/usr/bin/env bash
# Installs what is needed, builds with warnings as errors and runs every test
# (unit tests and the self test).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# A fresh checkout has nothing to reuse, and the compiler cache cannot keep
# files that read precompiled headers: compile without it.
export CCACHE_DISABLE=1
cmake --preset ci
cmake --build --preset ci -j "$(nproc)"
ctest --preset ci
