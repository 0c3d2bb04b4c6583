#!/usr/bin/env bash
# Runs one test executable in a sealed environment: its own data folder,
# settings folder and runtime folder under /tmp, and, when asked for, its own
# X server with a window manager and its own D-Bus session.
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

cmd=("$@")
if [ "${QUELLIX_NEEDS_DBUS:-0}" = 1 ] && command -v dbus-run-session >/dev/null; then
  cmd=(dbus-run-session -- "${cmd[@]}")
fi
if [ "${QUELLIX_NEEDS_X11:-0}" = 1 ]; then
  if ! command -v Xvfb >/dev/null; then
    echo "Xvfb missing"; exit 1
  fi
  unset QT_QPA_PLATFORM
  # Find a free display number.
  for n in $(seq 90 190); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
  done
  Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
  export DISPLAY="$display"
  if command -v openbox >/dev/null; then openbox >/dev/null 2>&1 & wm=$!; sleep 0.3; fi
  "${cmd[@]}"; rc=$?
  [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null
  kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null
  exit $rc
fi
exec "${cmd[@]}"
