#!/usr/bin/env bash
# Runs one test executable in a sealed environment: its own data folder,
# settings folder and runtime folder under /tmp, and, when asked for, its own
# X server with a window manager, its own D-Bus session and its own sound
# server (label pulse).
set -u
scratch=$(mktemp -d /tmp/quellix-test.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home"
export XDG_CONFIG_HOME="$scratch/config"
export XDG_DATA_HOME="$scratch/data"
export XDG_RUNTIME_DIR="$scratch/run"
export XDG_CACHE_HOME="$scratch/cache"
export APP_DATA="${APP_DATA:-$scratch/appdata}"
export APP_CLAUDE_SETTINGS="${APP_CLAUDE_SETTINGS:-$scratch/claude/settings.json}"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
mkdir -m 0700 -p "$XDG_RUNTIME_DIR"

# Under the sanitizers (the asan preset sets QUELLIX_SANITIZER_REPORTS=1)
# every instrumented process writes its reports into the scratch folder: the
# test's own and those of the programs it starts, whose failures a test could
# not see otherwise. Any report fails the test and is shown with it.
reports=""
if [ "${QUELLIX_SANITIZER_REPORTS:-0}" = 1 ]; then
  reports="$scratch/sanitizer"
  mkdir -p "$reports"
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}log_path=$reports/asan"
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
  exit "$rc"
}

cmd=("$@")
if [ "${QUELLIX_NEEDS_PULSE:-0}" = 1 ]; then
  cmd=("$(dirname "$0")/with-pulse.sh" "${cmd[@]}")
fi
if [ "${QUELLIX_NEEDS_DBUS:-0}" = 1 ] && command -v dbus-run-session >/dev/null; then
  cmd=(dbus-run-session -- "${cmd[@]}")
fi

attempt() {
  if [ "${QUELLIX_NEEDS_X11:-0}" != 1 ]; then
    "${cmd[@]}"
    return $?
  fi
  if ! command -v Xvfb >/dev/null; then
    echo "Xvfb missing"; return 1
  fi
  unset QT_QPA_PLATFORM
  # Xvfb picks a free display itself and tells us which, so tests started
  # together never share one.
  local fifo="$scratch/displayfd" n wm="" rc
  rm -f "$fifo"
  mkfifo "$fifo"
  # A test may ask for another screen size (QUELLIX_X11_SCREEN=1440x900x24).
  Xvfb -displayfd 4 -screen 0 "${QUELLIX_X11_SCREEN:-1920x1080x24}" -nolisten tcp 4>"$fifo" >/dev/null 2>&1 &
  local xvfb=$!
  read -r -t 20 n <"$fifo" || { echo "Xvfb did not start"; kill "$xvfb" 2>/dev/null; return 1; }
  export DISPLAY=":$n"
  if command -v openbox >/dev/null; then
    openbox >/dev/null 2>&1 & wm=$!
    # The test starts once the window manager has taken the screen (it
    # names its own window on the root window then), at most 10 s.
    for _ in $(seq 100); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
      sleep 0.1
    done
  fi
  "${cmd[@]}"; rc=$?
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null
  return $rc
}

# No exec: the trap above must still remove the scratch folder.
attempt; rc=$?
# Clang 14's LeakSanitizer now and then crashes in its own tracer at the end
# of a process while it reads a thread's dynamic TLS ("Tracer caught signal
# 11"). That is no finding about this program, and switching the TLS scan off
# reports false leaks: the test runs once more, from a fresh scratch folder.
# (The crash may be a program's the test started, after the test passed.)
if [ -n "$reports" ] && grep -qs "Tracer caught signal" "$reports"/* \
   && ! grep -qsE "ERROR: [A-Za-z]+Sanitizer|runtime error:" "$reports"/*; then
  echo "LeakSanitizer's tracer crashed at the end (no finding); the test runs once more" >&2
  rm -rf "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$reports"
  [ -d "$scratch/appdata" ] && rm -rf "$scratch/appdata"
  [ -d "$scratch/claude" ] && rm -rf "$scratch/claude"
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$reports"
  mkdir -m 0700 -p "$XDG_RUNTIME_DIR"
  attempt; rc=$?
fi
finish $rc
