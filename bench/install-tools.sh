#!/bin/sh
# The tools the benchmarks compare against that Debian does not package:
# ccusage 20 (npm; its native Linux build) into build/bench/tools. The
# Debian ones (hyperfine, socat, diffutils, curl, plocate, wmctrl,
# imagemagick, pulseaudio-utils, copyq with copyq-plugins (its image
# plugin: without it CopyQ keeps no pictures), rofi, autokey-gtk) come with apt-get.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
target=${1:-"$here/../build/bench/tools"}
mkdir -p "$target"
cd "$target"
[ -f package.json ] || echo '{"private":true}' > package.json
npm install --no-audit --no-fund --save-exact ccusage@20.0.24
"$target/node_modules/.bin/ccusage" --version
