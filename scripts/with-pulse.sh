#!/usr/bin/env bash
# Runs a command with a private sound server of its own (two null sinks, a
# null source, spoken to over the PulseAudio protocol; scripts/sound-server.sh)
# in a throw-away folder, so sound checks read a real server without
# touching the user's. The server ends with the command.
# scripts/run-test.sh reads this file for start_pulse alone (label pulse).

sound_server="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/sound-server.sh"

# Starts the server in the folder, with its output in the log, and points
# PULSE_SERVER at it; pulse_pid is its process (a session of its own, which
# its session manager shares). False when it does not answer with its
# default devices within 30 s.
start_pulse() {
  local dir=$1 log=$2
  setsid bash "$sound_server" "$dir" </dev/null >>"$log" 2>&1 &
  pulse_pid=$!
  export PULSE_SERVER="unix:$dir/run/pulse/native"
  local until=$((SECONDS + 30))
  # The defaults are the session manager's: once they are known, streams
  # find their sink too.
  until LC_ALL=C pactl info 2>/dev/null | grep -q "^Default Sink: quellix_"; do
    if ! kill -0 "$pulse_pid" 2>/dev/null || [ "$SECONDS" -ge "$until" ]; then
      echo "the sound server did not start" >&2
      return 1
    fi
    sleep 0.1
  done
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -u
  dir=$(mktemp -d /tmp/quellix-pulse.XXXXXX)
  pulse_pid=""
  trap '[ -n "$pulse_pid" ] && { kill "$pulse_pid" 2>/dev/null; wait "$pulse_pid" 2>/dev/null; }; rm -rf "$dir"' EXIT
  start_pulse "$dir" /dev/null || exit 1
  "$@"
fi
