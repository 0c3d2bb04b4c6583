#!/usr/bin/env bash
# Runs the self-test command exactly as the README writes it, with the given
# folder's quellix first on the PATH.
# Usage: readme-selftest.sh <folder of the quellix executable>
set -euo pipefail
readme="$(dirname "$0")/../README.md"
command=$(grep -m1 -E '^ +.*APP_DATA=.* quellix --selftest$' "$readme" | sed -E 's/^ +//')
[ -n "$command" ] || { echo "README has no self-test command"; exit 1; }
echo "+ $command"
PATH="$1:$PATH"
eval "$command"
