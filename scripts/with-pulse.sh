#!/usr/bin/env bash
# Runs a command with a private PulseAudio server of its own (two null sinks,
# a null source) in a throw-away runtime folder, so sound checks read a real
# server without touching the user's. The server ends with the command.
# scripts/run-test.sh reads this file for start_pulse alone (label pulse).

# Starts the server in the folder, with its output in the log, and points
# PULSE_SERVER at it; pulse_pid is its process (a session of its own). False
# when it does not answer within 30 s.
start_pulse() {
  local dir=$1 log=$2
  mkdir -m 0700 -p "$dir/run"
  cat >"$dir/test.pa" <<'PA'
load-module module-native-protocol-unix auth-anonymous=1
load-module module-null-sink sink_name=quellix_a sink_properties=device.description=Lautsprecher_A
load-module module-null-sink sink_name=quellix_b sink_properties=device.description=Lautsprecher_B
load-module module-null-source source_name=quellix_mic
set-default-sink quellix_a
set-default-source quellix_mic
PA
  XDG_RUNTIME_DIR="$dir/run" setsid pulseaudio -n -F "$dir/test.pa" --daemonize=no --exit-idle-time=-1 \
    --use-pid-file=no </dev/null >>"$log" 2>&1 &
  pulse_pid=$!
  export PULSE_SERVER="unix:$dir/run/pulse/native"
  local until=$((SECONDS + 30))
  until pactl info >/dev/null 2>&1; do
    if ! kill -0 "$pulse_pid" 2>/dev/null || [ "$SECONDS" -ge "$until" ]; then
      echo "pulseaudio did not start" >&2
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
