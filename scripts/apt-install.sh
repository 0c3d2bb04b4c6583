#!/usr/bin/env bash
# Installs those of the named Debian packages that are missing, without
# their recommendations, and never removes a package: apt's plan is
# simulated first, and a plan that removes any package (one that conflicts
# with a package to be installed) stops it before anything is installed.
# Through sudo where it is not run as root.
#
#   apt-install.sh PACKAGE...
set -euo pipefail
me="${0##*/}"

missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "$me: packages are missing and sudo is not installed: run scripts/install-deps.sh once as root (su -, with --test for the test tools too). Missing: ${missing[*]}" >&2
    exit 1
  fi
  sudo=(sudo)
fi
# sudo clears the environment: apt gets its setting as an argument.
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)

"${apt[@]}" update -q
plan=$(LC_ALL=C apt-get -s -q install --no-install-recommends "${missing[@]}" 2>&1) || {
  printf '%s\n' "$plan" >&2
  echo "$me: apt cannot install the packages above; nothing was installed or removed." >&2
  exit 1
}
removed=$(awk '$1 == "Remv" || $1 == "Purg" { print $2 }' <<<"$plan" | sort -u | tr '\n' ' ')
if [ -n "$removed" ]; then
  echo "$me: apt would remove ${removed% } to install what is missing, so nothing was installed or removed. Decide what to keep, then install the missing packages yourself: ${missing[*]}" >&2
  exit 1
fi
# Should the plan have changed since the simulation, --no-remove makes apt
# stop rather than remove anything.
"${apt[@]}" install -y -q --no-install-recommends --no-remove "${missing[@]}"
