#!/usr/bin/env bash
# Writes cmake/start-order/<library>.ld: the functions of the four libraries
# every start opens that run before the island is mapped, placed side by side
# at the front of each library's code (cmake/Quellix.cmake,
# quellix_shared_library). Scattered over the libraries' megabytes, they cost
# the start some forty page faults more.
#
# A release build without the lists (build/start-order: the profiler names
# no function that they moved) runs once under callgrind on its own Xvfb and
# session bus, as a user who went through setup (the start bench's
# settings), until it maps the island. Run it again after a large change of
# what the start does; a name that no longer exists is passed over by the
# linker, a new function merely lies elsewhere.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/apt-install.sh valgrind xvfb dbus python3 binutils
cmake -S . -B build/start-order -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELLIX_TESTS=OFF -DQUELLIX_START_ORDER=OFF >/dev/null
cmake --build build/start-order -j "$(nproc)" --target quellix
bin=$(realpath build/start-order/bin)
work=$(mktemp -d)
trap 'kill "${xvfb:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/home/config/quellix" "$work/run" "$work/home/app"
chmod 700 "$work/run"
cat >"$work/home/config/quellix/ch.tarnwick.quellix.test.app.json" <<'EOF'
{
    "modules": {"t": "strings", "v": ["island", "agent", "assistant", "screenshots", "downloads", "today", "zeru"]},
    "modules.assistantMigrated": {"t": "bool", "v": true},
    "modules.downloadsMigrated": {"t": "bool", "v": true},
    "modules.screenshotsMigrated": {"t": "bool", "v": true},
    "onboarded": {"t": "bool", "v": true}
}
EOF
display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
# The profile is written when the map returns; the program goes then.
env -i PATH="$PATH" LANG=de_CH.UTF-8 DISPLAY="$display" QT_QPA_PLATFORM=xcb HOME="$work/home" \
  XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" XDG_CACHE_HOME="$work/home/cache" \
  XDG_RUNTIME_DIR="$work/run" APP_DATA="$work/home/app" \
  dbus-run-session -- valgrind --tool=callgrind --callgrind-out-file="$work/profile" \
  --dump-after='IslandController::mapPanel*' "$bin/quellix" >"$work/log" 2>&1 &
program=$!
for _ in $(seq 600); do [ -s "$work/profile.1" ] && break; sleep 0.1; done
kill -- "$program" 2>/dev/null || true
pkill -f -- "--callgrind-out-file=$work/profile" 2>/dev/null || true
wait "$program" 2>/dev/null || true
[ -s "$work/profile.1" ] || { echo "scripts/start-order.sh: die Insel kam nicht (siehe Protokoll)" >&2; cat "$work/log" >&2; exit 1; }
mkdir -p cmake/start-order
python3 - "$work/profile.1" "$bin" cmake/start-order <<'EOF'
import collections, re, subprocess, sys
profile, bin_dir, out_dir = sys.argv[1:]
objects, functions, current = {}, {}, None
ran = collections.defaultdict(set)
for line in open(profile, errors="replace"):
    m = re.match(r"^(c?ob)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
    if m:
        if m.group(3):
            objects[m.group(2)] = m.group(3)
        if m.group(1) == "ob":
            current = objects.get(m.group(2), "").rsplit("/", 1)[-1]
        continue
    m = re.match(r"^(c?fn)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
    if m:
        if m.group(3):
            functions[m.group(2)] = m.group(3)
        if m.group(1) == "fn" and current:
            ran[current].add(functions.get(m.group(2)))
for library in ("libquellix_kit.so", "libquellix_core.so", "libquellix_platform.so", "libquellix_gui.so"):
    symbols = [l.split()[2] for l in subprocess.run(["nm", "--defined-only", f"{bin_dir}/{library}"],
               capture_output=True, text=True, check=True).stdout.splitlines()
               if len(l.split()) == 3 and l.split()[1] in "tTwW"]
    readable = subprocess.run(["c++filt"], input="\n".join(symbols), capture_output=True, text=True,
                              check=True).stdout.splitlines()
    names = sorted({s for s, r in zip(symbols, readable) if r in ran.get(library, ())})
    with open(f"{out_dir}/{library[:-3]}.ld", "w") as f:
        f.write("/* Written by scripts/start-order.sh: what a start runs before the island is mapped. */\n")
        f.write("SECTIONS\n{\n  .text.start :\n  {\n")
        f.writelines(f"    *(.text.{n})\n" for n in names)
        f.write("  }\n}\nINSERT BEFORE .text;\n")
    print(f"{library}: {len(names)} functions")
EOF
