#!/usr/bin/env bash
# Installs what building and running need (not the test tools), builds
# Quellix and starts it, as the user who runs it: a tray program started as
# root would keep root's desktop session, settings and files. Packages are
# installed through sudo, which asks for the password only when some are
# missing; where apt would remove a package for them, nothing is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -eq 0 ] && [ "${QUELLIX_RUN_AS_ROOT:-}" != 1 ]; then
  echo "scripts/run.sh: start it as your own user, not as root (it asks for the password through sudo where packages need installing)." >&2
  exit 1
fi
bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)"
exec build/release/bin/quellix "$@"
