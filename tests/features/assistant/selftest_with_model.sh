#!/usr/bin/env bash
# The assistant's self-test group against the scripted model server on this
# computer: every check of the group passes (other groups are judged by the
# plain self test).
# Usage: selftest_with_model.sh <quellix executable> <fake_model_server.py>
set -u
quellix=$1
server=$2
out=$(mktemp -d /tmp/quellix-model.XXXXXX)
/usr/bin/python3 "$server" >"$out/port" &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$out"' EXIT
# It says its port once it listens (at most a minute on a loaded machine).
until=$((SECONDS + 60))
until [ -s "$out/port" ] || [ "$SECONDS" -ge "$until" ]; do
  sleep 0.1
done
port=$(head -n1 "$out/port")
[ -n "$port" ] || { echo "model server did not start"; exit 1; }
APP_MODEL_URL="http://127.0.0.1:$port/v1" "$quellix" --selftest >"$out/log" 2>/dev/null
status=0
for check in "Assistent antwortet auf dem Gerät" "Assistent startet Timer über Werkzeug" \
  "Assistent legt Aufgabe an" "Diktat wird bereinigt" "Gespräch: «Danke» und «Stopp» beenden, eine Frage nicht" \
  "Gespräch: Modus an und wieder aus" "Stimme: gewählte Stimme und Tempo werden verwendet"; do
  if grep -qxF "PASS $check" "$out/log"; then
    echo "PASS $check"
  else
    echo "MISSING PASS $check"
    status=1
  fi
done
grep -E "Assistent|Stimme" "$out/log" | grep -v '^PASS' || true
exit $status
