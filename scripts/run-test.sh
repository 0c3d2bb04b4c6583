#!/usr/bin/env bash
# Runs one test executable in a sealed environment: its own data folder,
# settings folder and runtime folder under /tmp, and, when asked for, its own
# X server with a window manager (label x11), its own sound server (label
# pulse) and its own D-Bus session bus (label dbus; beside an X server, as
# in a desktop session, always one, which then starts no services).
#
# Everything the run starts ends with the test: the servers, whatever they
# started (services the bus activated, programs the window manager ran) and
# whatever the test left running. None of them writes into the test's own
# output, which ctest reads until every copy of it is closed: their output
# goes to log files in the scratch folder, shown when the test fails.
set -u
scratch=$(mktemp -d /tmp/quellix-test.XXXXXX)
logs="$scratch/logs"
mkdir -p "$logs"
export HOME="$scratch/home"
export XDG_CONFIG_HOME="$scratch/config"
export XDG_DATA_HOME="$scratch/data"
export XDG_RUNTIME_DIR="$scratch/run"
export XDG_CACHE_HOME="$scratch/cache"
# Never the caller's own session bus: a run that needs one starts its own.
unset DBUS_SESSION_BUS_ADDRESS
export APP_DATA="${APP_DATA:-$scratch/appdata}"
export APP_CLAUDE_SETTINGS="${APP_CLAUDE_SETTINGS:-$scratch/claude/settings.json}"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
mkdir -m 0700 -p "$XDG_RUNTIME_DIR"

# Every process of this run carries the run's mark in its environment, however
# far it went from the runner (a service that made itself a session of its
# own, a child the init process adopted). The runner's own environment, as
# the kernel shows it, does not: it was set after the runner started.
mark="$scratch"
export QUELLIX_TEST_RUN="$mark"
# The sessions of the servers: a process may hide its environment (one that
# guards secrets makes itself undumpable) but stays in the session it was
# started in unless it leaves it, and what leaves it keeps the mark. Each
# server is kept as "pid:start time", so that a server that has ended, whose
# number the kernel may give to a stranger, no longer counts.
sessions=""

# "pid:start time" of a process, the pair that names it for good (a number
# alone may be taken again once the process is gone).
identity() {
  local stat
  stat=$(cat /proc/"$1"/stat 2>/dev/null) || return 1
  # pid (name) state ppid group session ... start time is the 22nd field;
  # the name may hold anything, so the fields are counted after it.
  stat=${stat##*) }
  set -- "$1" $stat
  echo "$1:${21}"
}

# The processes of this run that are still alive, one "pid:start time" a
# line: those that carry the mark, those in the session of a server of ours
# that is still the same process, and those of the given identities that are
# still the same processes (found before, when their server still lived).
# Few tools: on a loaded machine every process started costs.
run_processes() (
  # Its own tools must not carry the mark.
  unset QUELLIX_TEST_RUN
  local marked="" f
  for f in $(grep -lsz -F -x "QUELLIX_TEST_RUN=$mark" /proc/[0-9]*/environ); do
    f=${f#/proc/}
    marked+=" ${f%/environ}"
  done
  cat /proc/[0-9]*/stat 2>/dev/null | awk -v m="$marked " -v s="$sessions" -v k="${1:-}" '
    { pid = $1; sub(/^.*\) /, ""); state[pid] = $1; sid[pid] = $4; start[pid] = $20 }
    END {
      n = split(s, list, " ")
      for (i = 1; i <= n; i++) { split(list[i], p, ":"); if (p[1] in start && start[p[1]] == p[2]) ours[p[1]] = 1 }
      n = split(k, list, " ")
      for (i = 1; i <= n; i++) { split(list[i], p, ":"); if (p[1] in start && start[p[1]] == p[2]) known[p[1]] = 1 }
      for (pid in state) {
        if (state[pid] == "Z") continue
        if (index(" " m, " " pid " ") || (sid[pid] in ours) || (pid in known)) print pid ":" start[pid]
      }
    }'
)

# Signals the processes of the given identities that are still the same
# processes.
signal_run() {
  local signal=$1 id pids=""
  shift
  for id in $(run_processes "$*"); do
    case " $* " in *" $id "*) pids+=" ${id%%:*}" ;; esac
  done
  [ -n "$pids" ] && kill "-$signal" $pids 2>/dev/null
}

# Ends every process of the run: politely, then, after 3 s, by force (a
# service may ignore the polite signal). What the first look finds stays
# known by its identity, so a service in a server's session is still ended
# after the server itself has gone.
end_run() {
  local ids until=$((SECONDS + 3))
  ids=$(run_processes)
  if [ -n "$ids" ]; then
    signal_run TERM $ids
    while [ -n "$ids" ] && [ "$SECONDS" -lt "$until" ]; do
      sleep 0.1
      ids=$(run_processes "$ids")
    done
    if [ -n "$ids" ]; then
      signal_run KILL $ids
      # Gone when the runner ends: a killed process takes a moment to die.
      until=$((SECONDS + 5))
      while [ -n "$ids" ] && [ "$SECONDS" -lt "$until" ]; do
        sleep 0.1
        ids=$(run_processes "$ids")
      done
    fi
  fi
  wait 2>/dev/null
  sessions=""
}

# Whether the process runs (an ended child of the runner stays a zombie
# until it is waited for); for names without spaces.
alive() {
  local pid name state
  { read -r pid name state _ </proc/"$1"/stat; } 2>/dev/null && [ "$state" != Z ]
}

# When the test failed, the servers' and services' output is shown with it.
show_logs() {
  local f
  for f in "$logs"/*.log; do
    [ -s "$f" ] || continue
    echo "--- $(basename "$f") (last lines) ---" >&2
    tail -n 30 "$f" >&2
  done
}

# Under the sanitizers (the asan preset sets QUELLIX_SANITIZER_REPORTS=1)
# every instrumented process writes its reports into the scratch folder: the
# test's own and those of the programs it starts, whose failures a test could
# not see otherwise. Any report fails the test and is shown with it.
reports=""
if [ "${QUELLIX_SANITIZER_REPORTS:-0}" = 1 ]; then
  reports="$scratch/sanitizer"
  mkdir -p "$reports"
  # A process the sanitizer ends (a finding, or its own crash at exit) ends
  # with a code of its own, never a test's count of failures.
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}log_path=$reports/asan:exitcode=86"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}log_path=$reports/ubsan"
fi
finish() {
  local rc=$1
  if [ -n "$reports" ]; then
    for f in "$reports"/*; do
      [ -f "$f" ] || continue
      if grep -qE "ERROR: [A-Za-z]+Sanitizer|runtime error:|Sanitizer has encountered a fatal error" "$f"; then
        echo "sanitizer report ($(basename "$f")):" >&2
        cat "$f" >&2
        rc=1
      fi
    done
  fi
  [ "$rc" = 0 ] || show_logs
  exit "$rc"
}

# Asked to stop (ctest's time-out, Ctrl+C): the run ends with everything in it.
trap 'end_run; rm -rf "$scratch"' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

window_manager_runs() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"
}

# A window manager names itself on the root window before it manages
# windows: openbox does, and a window mapped in between waits unmapped until
# another one is mapped. Ready is when it manages a window of the runner's
# own: the window has its WM_STATE. Returns 1 after 60 s.
window_manager_manages() {
  command -v xmessage >/dev/null && command -v xdotool >/dev/null || return 0
  local class="quellix-wm-probe-$$" probe id="" until=$((SECONDS + 60)) rc=1
  xmessage -name "$class" -geometry 10x10+0+0 "" </dev/null >>"$logs/wm-probe.log" 2>&1 &
  probe=$!
  while [ "$SECONDS" -lt "$until" ] && alive "$probe"; do
    [ -n "$id" ] || id=$(xdotool search --classname "$class" 2>/dev/null | head -n 1)
    if [ -n "$id" ] && xprop -id "$id" WM_STATE 2>/dev/null | grep -q "window state"; then
      rc=0
      break
    fi
    sleep 0.05
  done
  kill "$probe" 2>/dev/null
  wait "$probe" 2>/dev/null
  return "$rc"
}

# The X server picks a free display itself and tells us which, so tests
# started together never share one; the window manager runs on it, and the
# test starts once it has taken the screen (it names its own window on the
# root window then).
start_x11() {
  if ! command -v Xvfb >/dev/null; then
    echo "Xvfb missing"; return 1
  fi
  unset QT_QPA_PLATFORM
  local fifo="$scratch/displayfd" n
  rm -f "$fifo"
  mkfifo "$fifo"
  # A test may ask for another screen size (QUELLIX_X11_SCREEN=1440x900x24).
  setsid Xvfb -displayfd 4 -screen 0 "${QUELLIX_X11_SCREEN:-1920x1080x24}" -nolisten tcp \
    4>"$fifo" </dev/null >>"$logs/xvfb.log" 2>&1 &
  sessions+=" $(identity $!)"
  read -r -t 60 n <"$fifo" || { echo "Xvfb did not start"; return 1; }
  export DISPLAY=":$n"
  # A test of the program before its window manager starts one itself
  # (QUELLIX_X11_WINDOW_MANAGER=none).
  if [ "${QUELLIX_X11_WINDOW_MANAGER:-openbox}" = openbox ] && command -v openbox >/dev/null; then
    # Now and then, on a loaded machine, openbox finds no display and
    # ends at once: it starts again then.
    local wm="" until=$((SECONDS + 60))
    until window_manager_runs; do
      if [ "$SECONDS" -ge "$until" ]; then
        echo "openbox did not take the screen in 60 s" >&2
        break
      fi
      if [ -z "$wm" ] || ! alive "$wm"; then
        setsid openbox </dev/null >>"$logs/openbox.log" 2>&1 &
        wm=$!
        sessions+=" $(identity "$wm")"
      fi
      sleep 0.1
    done
    window_manager_manages || echo "openbox did not manage a window in 60 s" >&2
  fi
}

# A sound server of the run's own, spoken to over the PulseAudio protocol.
source "$(dirname "$0")/with-pulse.sh"

# A session bus of the run's own, in its runtime folder; the services it
# activates write into its log. With "bare" it activates none: the bus a run
# on an X server has beside it, where a program finds no desktop services
# (the machine's own portal, started on demand, would take the processor
# the test watches).
start_bus() {
  if ! command -v dbus-daemon >/dev/null; then
    echo "dbus-daemon missing"; return 1
  fi
  local fifo="$scratch/busaddress" address config=(--session)
  if [ "${1:-}" = bare ]; then
    cat >"$scratch/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <auth>EXTERNAL</auth>
  <listen>unix:tmpdir=/tmp</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
    config=(--config-file="$scratch/bus.conf")
  fi
  rm -f "$fifo"
  mkfifo "$fifo"
  setsid dbus-daemon "${config[@]}" --nofork --nopidfile --address="unix:path=$XDG_RUNTIME_DIR/bus" \
    --print-address=3 3>"$fifo" </dev/null >>"$logs/dbus.log" 2>&1 &
  sessions+=" $(identity $!)"
  read -r -t 60 address <"$fifo" || { echo "dbus-daemon did not start"; return 1; }
  export DBUS_SESSION_BUS_ADDRESS="$address"
}

attempt() {
  local rc test
  if [ "${QUELLIX_NEEDS_X11:-0}" = 1 ]; then start_x11 || return 1; fi
  if [ "${QUELLIX_NEEDS_PULSE:-0}" = 1 ]; then
    start_pulse "$scratch/pulse" "$logs/sound-server.log" || return 1
    sessions+=" $(identity "$pulse_pid")"
  fi
  # A desktop session has its bus, and so does a run with an X server: without
  # one, a program that asks for the bus has the D-Bus library launch one on
  # the X display (dbus-launch), which now and then never answers a second
  # program of the same run, and the program waits on it for good.
  if [ "${QUELLIX_NEEDS_DBUS:-0}" = 1 ]; then
    start_bus || return 1
  elif [ "${QUELLIX_NEEDS_X11:-0}" = 1 ]; then
    start_bus bare || return 1
  fi
  # In the background, so that a signal to the runner is handled at once;
  # the test keeps the runner's standard input. Under the sanitizers a Qt
  # test also writes its verdicts into a file, which tells a failed test
  # from a sanitizer that ended a passed one.
  if [ -n "$reports" ] && [[ "$(basename "$1")" == tst_* ]] && [ -x "$1" ]; then
    "$@" -o "$scratch/verdicts.txt,txt" -o -,txt <&0 &
  else
    "$@" <&0 &
  fi
  test=$!
  wait "$test"; rc=$?
  end_run
  return $rc
}

# No exec: the trap above must still end the run and remove the scratch folder.
attempt "$@"; rc=$?
# Clang 14's LeakSanitizer now and then crashes in its own tracer at the end
# of a process while it reads a thread's dynamic TLS ("Tracer caught signal
# 11"). That is no finding about this program, and switching the TLS scan off
# reports false leaks: the test runs once more, from a fresh scratch folder.
# (The crash may be a program's the test started, after the test passed.)
# A test that failed by itself is not run again: its failure stands, whether
# or not the tracer crashed too.
failed_by_itself() {
  [ "$rc" != 0 ] && [ "$rc" != 86 ] && return 0
  grep -qs "^FAIL!" "$scratch/verdicts.txt"
}
if [ -n "$reports" ] && grep -qs "Tracer caught signal" "$reports"/* \
   && ! grep -qsE "ERROR: [A-Za-z]+Sanitizer|runtime error:" "$reports"/* && ! failed_by_itself; then
  echo "LeakSanitizer's tracer crashed at the end (no finding); the test runs once more" >&2
  rm -rf "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$reports" \
    "$logs" "$scratch/pulse"
  [ -d "$scratch/appdata" ] && rm -rf "$scratch/appdata"
  [ -d "$scratch/claude" ] && rm -rf "$scratch/claude"
  rm -f "$scratch/verdicts.txt"
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$reports" "$logs"
  mkdir -m 0700 -p "$XDG_RUNTIME_DIR"
  attempt "$@"; rc=$?
fi
finish $rc
