#!/usr/bin/env bash
# Runs the self-test command exactly as the README writes it, with the given
# folder's quellix first on the PATH, for a user whose desktop folders are
# the defaults below $HOME; afterwards the home folder must be byte for byte
# as it was (the checks keep their trash, settings and caches in their own
# folder), and the throw-away folder the run made must be gone.
# Usage: readme-selftest.sh <folder of the quellix executable>
set -euo pipefail
readme="$(dirname "$0")/../README.md"
command=$(grep -m1 -E '^ +(.* )?quellix --selftest$' "$readme" | sed -E 's/^ +//')
[ -n "$command" ] || { echo "README has no self-test command"; exit 1; }
PATH="$1:$PATH"
# As in a user's session: no XDG_*_HOME of a test runner, so that the
# defaults below $HOME are what the checks would write into.
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
# Nor the runner's data folder and agent settings: the command as a user
# types it.
unset APP_DATA APP_CLAUDE_SETTINGS
# A home that has lived a little: settings, a trashed file, a cache.
mkdir -p "$HOME/.config/quellix" "$HOME/.local/share/Trash/files" "$HOME/.local/share/Trash/info" "$HOME/.cache"
echo '{"kept": true}' >"$HOME/.config/quellix/own.json"
echo 'Notiz' >"$HOME/.local/share/Trash/files/Notiz.txt"
printf '[Trash Info]\nPath=/home/someone/Notiz.txt\nDeletionDate=2026-01-01T10:00:00\n' >"$HOME/.local/share/Trash/info/Notiz.txt.trashinfo"
echo 'x' >"$HOME/.cache/other-program"
state() {
  (cd "$HOME" && find . -printf '%y %m %s %T@ %p\n' | LC_ALL=C sort && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum)
}
before=$(state)
made_before=$(ls -d /tmp/quellix-selftest.* 2>/dev/null || true)
echo "+ $command"
status=0
eval "$command" || status=$?
after=$(state)
# The throw-away folder the run made for itself goes with the run (its
# desktop folders "data.xdg" mark it as a self test's, not a folder another
# test made meanwhile).
for folder in /tmp/quellix-selftest.*; do
  [ -d "$folder/data.xdg" ] || continue
  grep -qxF "$folder" <<<"$made_before" && continue
  echo "FAIL the self test left its folder $folder ($(du -sh "$folder" | cut -f1))"
  rm -rf "$folder"
  status=1
done
if [ "$before" != "$after" ]; then
  echo "FAIL the self test changed the home folder:"
  diff <(echo "$before") <(echo "$after") || true
  status=1
fi
exit $status
