#!/usr/bin/env bash
# scripts/run-test.sh ends everything a test's servers started, however it
# tries to stay: a service the bus activated that never ends, ignores the
# polite signal and writes to the output it was given; its children, one in
# a session of its own and one without the environment it was given; a
# child the test left behind on its output. The run's output is read
# through a pipe, as ctest reads it: it must close when the test ends, and
# hold only the test's own words.
# Usage: run_test_ends_everything.sh <scripts/run-test.sh>
set -u
runner=$1
for tool in Xvfb openbox pipewire wireplumber pactl dbus-daemon dbus-send; do
  command -v "$tool" >/dev/null || { echo "SKIP: needs $tool (scripts/install-deps.sh)"; exit 77; }
done
/usr/bin/python3 -c 'import dbus' 2>/dev/null || { echo "SKIP: needs python3-dbus (scripts/install-deps.sh)"; exit 77; }

dir=$(mktemp -d /tmp/quellix-runner-check.XXXXXX)
# Each process of the check is written down as "pid start-time": a number
# alone may belong to a stranger once the process has gone.
start_of() { sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f20; }
# The processes written down that still run as themselves. Whatever the
# runner left is ended here, so that this check holds nothing up.
left_over() {
  local pid start state
  while read -r pid start; do
    state=$(sed 's/^.*) //' "/proc/$pid/stat" 2>/dev/null | cut -d' ' -f1)
    [ -n "$state" ] && [ "$state" != Z ] && [ "$(start_of "$pid")" = "$start" ] && echo "$pid"
  done <"$dir/pids" 2>/dev/null
}
trap 'p=$(left_over); [ -n "$p" ] && kill -KILL $p 2>/dev/null; rm -rf "$dir"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

mkdir -p "$dir/share/dbus-1/services"
cat >"$dir/share/dbus-1/services/ch.tarnwick.QuellixRunnerCheck.service" <<EOF
[D-BUS Service]
Name=ch.tarnwick.QuellixRunnerCheck
Exec=/usr/bin/python3 $dir/service.py $dir
EOF
cat >"$dir/service.py" <<'EOF'
import dbus, os, signal, subprocess, sys, time
signal.signal(signal.SIGTERM, signal.SIG_IGN)
folder = sys.argv[1]
bus = dbus.SessionBus()
bus.request_name('ch.tarnwick.QuellixRunnerCheck')
# Both ignore the polite signal too (an ignored signal stays ignored).
away = subprocess.Popen(['/bin/sleep', '1000'], start_new_session=True)
bare = subprocess.Popen(['/bin/sleep', '1000'], env={})
def start_of(pid):
    with open('/proc/%d/stat' % pid) as f:
        return f.read().rsplit(') ', 1)[1].split()[19]
with open(folder + '/pids', 'a') as f:
    for pid in (os.getpid(), away.pid, bare.pid):
        f.write('%d %s\n' % (pid, start_of(pid)))
while True:
    print('the service is still here', flush=True)
    time.sleep(0.2)
EOF
cat >"$dir/test.sh" <<'EOF'
dir=$1
dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
  org.freedesktop.DBus.StartServiceByName string:ch.tarnwick.QuellixRunnerCheck uint32:0 >/dev/null || exit 1
printf '%s\n' "$DISPLAY" "$DBUS_SESSION_BUS_ADDRESS" "$PULSE_SERVER" "$QUELLIX_TEST_RUN" >"$dir/servers"
sleep 1000 &
echo "$! $(sed 's/^.*) //' /proc/$!/stat | cut -d' ' -f20)" >>"$dir/pids"
echo "the test is done"
EOF

export XDG_DATA_DIRS="$dir/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
{
  QUELLIX_NEEDS_X11=1 QUELLIX_NEEDS_PULSE=1 QUELLIX_NEEDS_DBUS=1 bash "$runner" bash "$dir/test.sh" "$dir"
  echo $? >"$dir/status"
} 2>&1 | cat >"$dir/output" &
reader=$!
# The runner's own work (three servers up and down, a service that needs the
# forceful signal) takes seconds; the ceiling is for a loaded machine.
for _ in $(seq 1200); do
  kill -0 "$reader" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$reader" 2>/dev/null; then
  fail "the run's output is still open 120 s after the test"
  kill -KILL $(left_over) 2>/dev/null
  for _ in $(seq 100); do kill -0 "$reader" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$reader" 2>/dev/null
fi
wait "$reader" 2>/dev/null

echo "--- the run's output (first lines) ---"
head -n 20 "$dir/output"
echo "---"
[ "$(cat "$dir/status" 2>/dev/null)" = 0 ] || fail "the run did not pass (status $(cat "$dir/status" 2>/dev/null))"
grep -q "the test is done" "$dir/output" || fail "the test did not run to its end"
! grep -q "the service is still here" "$dir/output" || fail "the service wrote into the test's output"
[ "$(wc -l <"$dir/pids" 2>/dev/null)" = 4 ] || fail "the service or the test's child did not start"

# Gone means no process, or one that has ended and waits to be reaped.
for pid in $(left_over); do
  fail "process $pid ($(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)) outlived the test"
done
# (The X server's display number may be taken by another server as soon as
# it is free: the run's own processes are looked for instead.)
{ read -r display; read -r bus; read -r sound; read -r mark; } <"$dir/servers"
left=$(grep -lsz -F -x "QUELLIX_TEST_RUN=$mark" /proc/[0-9]*/environ | cut -d/ -f3 | tr '\n' ' ')
[ -z "$left" ] || fail "processes of the run outlived it: $left"
dbus-send --bus="$bus" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
  org.freedesktop.DBus.ListNames >/dev/null 2>&1 && fail "the session bus still answers"
pactl -s "$sound" info >/dev/null 2>&1 && fail "the sound server still answers"
[ -e "$mark" ] && fail "the scratch folder $mark is still there"
exit $failed
