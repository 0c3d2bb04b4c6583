#!/usr/bin/env bash
# Installs what is needed, builds Quellix and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)"
exec build/release/bin/quellix "$@"
