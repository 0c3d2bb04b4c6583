#!/usr/bin/env bash
# Shows that installing what Quellix needs keeps a PipeWire desktop's sound:
# pipewire-audio (the sound of a stock Debian 12 GNOME desktop, which a
# package declaring a conflict with it would remove) is installed first,
# then scripts/install-deps.sh runs as scripts/run.sh and as scripts/test.sh
# call it; pipewire-audio must still be installed after each. For CI, as
# root, before the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
export DEBIAN_FRONTEND=noninteractive
if [ "$(id -u)" -ne 0 ]; then
  echo "$0: installs packages: run it as root" >&2
  exit 2
fi

installed() {
  dpkg -s pipewire-audio 2>/dev/null | grep -qx "Status: install ok installed"
}

apt-get update -q
apt-get install -y -q pipewire-audio
installed || { echo "FAIL: pipewire-audio did not install" >&2; exit 1; }
for args in "" "--test"; do
  bash scripts/install-deps.sh $args </dev/null
  if ! installed; then
    echo "FAIL: scripts/install-deps.sh $args removed pipewire-audio" >&2
    exit 1
  fi
  echo "pipewire-audio is still installed after scripts/install-deps.sh $args"
done
