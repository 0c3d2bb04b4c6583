#!/usr/bin/env bash
# scripts/run-test.sh ends only what is its run's: a process that carries the
# run's mark, or one in the session of a server it started that is still that
# server. Here the run's bus ends early, and a stranger, started outside the
# run, gets the ended bus's number as its process and session id, as the
# kernel may hand out a freed number at any time: it must outlive the run.
# Usage: run_test_ends_only_its_own.sh <scripts/run-test.sh>
set -u
runner=$1
command -v dbus-daemon >/dev/null || { echo "SKIP: needs dbus-daemon (scripts/install-deps.sh)"; exit 77; }
# Placing a process at a chosen number needs the right to set the last
# number handed out, which a user has in a process-number space of their own
# (a user and pid namespace, with its own /proc). There, too, no other
# process of the machine can take the freed number first.
if [ -z "${QUELLIX_OWN_PID_SPACE:-}" ]; then
  if ! unshare --user --map-root-user --pid --fork --mount --mount-proc true 2>/dev/null; then
    echo "SKIP: needs a user and pid namespace of its own (unshare), which this system does not allow"
    exit 77
  fi
  exec env QUELLIX_OWN_PID_SPACE=1 unshare --user --map-root-user --pid --fork --mount --mount-proc \
    bash "$0" "$@"
fi

dir=$(mktemp -d /tmp/quellix-runner-own.XXXXXX)
stranger=""
# The stranger is ended here, by its identity only.
end_stranger() {
  [ -s "$dir/stranger" ] || return
  local pid start now
  read -r pid start <"$dir/stranger"
  now=$(sed 's/^.*) //' "/proc/$pid/stat" 2>/dev/null | cut -d' ' -f20)
  [ "$now" = "$start" ] && kill -KILL "$pid" 2>/dev/null
}
trap 'end_stranger; rm -rf "$dir"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

cat >"$dir/place.py" <<'EOF'
# Starts "sleep" in a session of its own at the given process number, with
# none of the run's environment, and writes "pid start-time" to the file.
import os, sys
target, out = int(sys.argv[1]), sys.argv[2]
env = {k: v for k, v in os.environ.items() if k != 'QUELLIX_TEST_RUN'}
for _ in range(200):
    with open('/proc/sys/kernel/ns_last_pid', 'w') as f:
        f.write(str(target - 1))
    r, w = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(r)
        if os.getpid() != target:
            os._exit(1)
        os.setsid()
        os.write(w, b'x')
        os.close(w)
        os.execve('/bin/sleep', ['sleep', '1000'], env)
    os.close(w)
    placed = os.read(r, 1) == b'x'
    os.close(r)
    if placed:
        with open('/proc/%d/stat' % pid) as f:
            start = f.read().rsplit(') ', 1)[1].split()[19]
        with open(out, 'w') as f:
            f.write('%d %s\n' % (pid, start))
        sys.exit(0)
    os.waitpid(pid, 0)
sys.exit(1)
EOF
cat >"$dir/test.sh" <<'EOF'
dir=$1
# The run's bus, the one server of this run.
bus=$(pgrep -f -x -- "dbus-daemon --session --nofork --nopidfile --address=unix:path=$XDG_RUNTIME_DIR/bus.*")
[ -n "$bus" ] || { echo "no bus found"; exit 1; }
kill -TERM "$bus"
# Gone once its number is free again (the runner reaps it).
for _ in $(seq 600); do
  [ -e "/proc/$bus" ] || break
  sleep 0.05
done
[ -e "/proc/$bus" ] && { echo "the bus did not end"; exit 1; }
python3 "$dir/place.py" "$bus" "$dir/stranger" || { echo "could not place the stranger at $bus"; exit 3; }
echo "the test is done"
EOF

QUELLIX_NEEDS_DBUS=1 bash "$runner" bash "$dir/test.sh" "$dir" >"$dir/output" 2>&1
status=$?
echo "--- the run's output (first lines) ---"
head -n 20 "$dir/output"
echo "---"
grep -q "could not place the stranger" "$dir/output" && fail "the freed number could not be handed to the stranger"
[ "$status" = 0 ] || fail "the run did not pass (status $status)"
grep -q "the test is done" "$dir/output" || fail "the test did not run to its end"
if [ -s "$dir/stranger" ]; then
  read -r pid start <"$dir/stranger"
  now=$(sed 's/^.*) //' "/proc/$pid/stat" 2>/dev/null | cut -d' ' -f20)
  state=$(sed 's/^.*) //' "/proc/$pid/stat" 2>/dev/null | cut -d' ' -f1)
  { [ "$now" = "$start" ] && [ "$state" != Z ]; } || fail "the stranger at $pid (the ended bus's number and session) did not outlive the run"
else
  fail "the stranger was not started"
fi
exit $failed
