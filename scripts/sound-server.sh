#!/usr/bin/env bash
# Runs a private sound server in the foreground: PipeWire with its
# PulseAudio protocol and a WirePlumber of its own, everything in the given
# folder, nothing of the user's (the runtime folder, settings and state are
# the folder's, no bus, no sound card, no user service).
#   <folder>/run/pulse/native   the PulseAudio socket (PULSE_SERVER=unix:...)
# Two null sinks, quellix_a (the default, "Lautsprecher_A") and quellix_b
# ("Lautsprecher_B"), and a null source, quellix_mic (the default source).
# Streams keep their volume and sink as on a desktop.
#
# The process becomes the PipeWire daemon itself: a signal to it (even
# SIGKILL) ends the server, and WirePlumber, which then loses its server,
# ends with it. Started again on the same folder, the server comes back on
# the same socket with what it had stored.
# Usage: sound-server.sh <folder>
set -eu
dir=${1:?usage: sound-server.sh <folder>}
for tool in pipewire wireplumber; do
  command -v "$tool" >/dev/null || { echo "needs $tool (scripts/install-deps.sh)" >&2; exit 1; }
done
mkdir -m 0700 -p "$dir/run" "$dir/config" "$dir/state/wireplumber" "$dir/wireplumber"

# Only the folder's places: variables of the caller's session that point
# elsewhere would put the server, or its session manager, into the user's.
export XDG_RUNTIME_DIR="$dir/run" PIPEWIRE_RUNTIME_DIR="$dir/run"
export XDG_CONFIG_HOME="$dir/config" XDG_STATE_HOME="$dir/state"
export WIREPLUMBER_CONFIG_DIR="$dir/wireplumber"
unset PIPEWIRE_REMOTE PIPEWIRE_CORE PIPEWIRE_CONFIG_DIR PIPEWIRE_CONFIG_NAME PIPEWIRE_CONFIG_PREFIX
unset PULSE_RUNTIME_PATH PULSE_SERVER WIREPLUMBER_DATA_DIR DBUS_SESSION_BUS_ADDRESS DISPLAY

# The devices are the daemon's own objects, so they are there as soon as
# the socket is; the session manager only links streams, keeps defaults and
# restores what streams had.
cat >"$dir/pipewire.conf" <<'CONF'
context.properties = {
    support.dbus = false
    core.daemon = true
    core.name = pipewire-0
    log.level = 2
}
context.spa-libs = {
    audio.convert.* = audioconvert/libspa-audioconvert
    support.*       = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-access }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-spa-node-factory }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-client-device }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-link-factory }
    { name = libpipewire-module-session-manager }
    { name = libpipewire-module-protocol-pulse
      args = { server.address = [ "unix:native" ] } }
]
context.objects = [
    { factory = spa-node-factory
      args = { factory.name = support.node.driver node.name = Dummy-Driver
               node.group = pipewire.dummy priority.driver = 20000 } }
    { factory = adapter
      args = { factory.name = support.null-audio-sink media.class = Audio/Sink
               node.name = quellix_a node.description = Lautsprecher_A
               audio.position = [ FL FR ] priority.session = 2000 object.linger = true } }
    { factory = adapter
      args = { factory.name = support.null-audio-sink media.class = Audio/Sink
               node.name = quellix_b node.description = Lautsprecher_B
               audio.position = [ FL FR ] priority.session = 1000 object.linger = true } }
    { factory = adapter
      args = { factory.name = support.null-audio-sink media.class = Audio/Source/Virtual
               node.name = quellix_mic node.description = quellix_mic
               audio.position = [ FL FR ] priority.session = 2000 object.linger = true } }
]
CONF

cat >"$dir/wireplumber/wireplumber.conf" <<'CONF'
context.properties = {
    log.level = 2
    wireplumber.script-engine = lua-scripting
    support.dbus = false
}
context.spa-libs = {
    audio.convert.* = audioconvert/libspa-audioconvert
    support.*       = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-client-device }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-session-manager }
]
wireplumber.components = [
    { name = libwireplumber-module-lua-scripting, type = module }
    { name = quellix.lua, type = config/lua }
]
CONF

# No device monitors (the machine's sound cards, cameras and Bluetooth stay
# the user's server's) and no module that asks a bus.
cat >"$dir/wireplumber/quellix.lua" <<'LUA'
local policy = {
  ["move"] = true, ["follow"] = true, ["filter.forward-format"] = false,
  ["audio.no-dsp"] = false, ["duck.level"] = 0.3,
}
local function module(name, args)
  return { "libwireplumber-module-" .. name, type = "module", args = args }
end
local function script(name, args)
  return { name, type = "script/lua", args = args }
end
components = {
  module("metadata"),
  script("access/access-default.lua", { rules = {} }),
  module("default-nodes", { ["use-persistent-storage"] = true }),
  script("restore-stream.lua", {
    properties = { ["restore-props"] = true, ["restore-target"] = true }, rules = {},
  }),
  module("si-node"),
  module("si-audio-adapter"),
  module("si-standard-link"),
  module("si-audio-endpoint"),
  module("default-nodes-api"),
  module("mixer-api"),
  script("create-item.lua", policy),
  script("policy-node.lua", policy),
}
LUA

# The defaults as a user would have chosen them; kept from an earlier run
# on the folder.
defaults="$dir/state/wireplumber/default-nodes"
[ -e "$defaults" ] || printf '%s\n' "[default-nodes]" "default.configured.audio.sink=quellix_a" \
  "default.configured.audio.source=quellix_mic" >"$defaults"

# Left by a daemon that was killed: the new one must not be taken for it.
rm -f "$dir/run/pipewire-0" "$dir/run/pipewire-0.lock"
# The session manager starts once the daemon listens.
(
  until [ -S "$dir/run/pipewire-0" ]; do
    kill -0 $$ 2>/dev/null || exit 1
    sleep 0.05
  done
  exec wireplumber
) &
exec pipewire -c "$dir/pipewire.conf"
