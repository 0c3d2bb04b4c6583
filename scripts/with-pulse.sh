#!/usr/bin/env bash
# Runs a command with a private PulseAudio server of its own (two null sinks,
# a null source) in a throw-away runtime folder, so sound checks read a real
# server without touching the user's. The server ends with the command.
set -u
dir=$(mktemp -d /tmp/quellix-pulse.XXXXXX)
trap 'kill "$pa" 2>/dev/null; wait "$pa" 2>/dev/null; rm -rf "$dir"' EXIT
mkdir -m 0700 "$dir/run"
cat >"$dir/test.pa" <<'PA'
load-module module-native-protocol-unix auth-anonymous=1
load-module module-null-sink sink_name=quellix_a sink_properties=device.description=Lautsprecher_A
load-module module-null-sink sink_name=quellix_b sink_properties=device.description=Lautsprecher_B
load-module module-null-source source_name=quellix_mic
set-default-sink quellix_a
set-default-source quellix_mic
PA
XDG_RUNTIME_DIR="$dir/run" pulseaudio -n -F "$dir/test.pa" --daemonize=no --exit-idle-time=-1 \
  --use-pid-file=no >/dev/null 2>&1 &
pa=$!
export PULSE_SERVER="unix:$dir/run/pulse/native"
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
"$@"
