#!/usr/bin/env bash
# Installs those of the named Debian packages that are missing, without
# their recommendations, and never removes a package: apt's plan is
# simulated first, and a plan that removes any package (one that conflicts
# with a package to be installed) stops it before anything is installed.
# Through sudo where it is not run as root; what it refuses it says in
# German, with the command the user can run themselves.
#
#   apt-install.sh PACKAGE...
set -euo pipefail
me="${0##*/}"

missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi

# The line a user can run themselves, with what is missing.
line="apt-get install --no-install-recommends ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "$me: Es fehlen Pakete, und sudo ist nicht installiert. Installiere sie als root (su -): $line" >&2
    exit 1
  fi
  # Asked once, before anything else: one who may not use sudo reads what
  # to do, not only sudo's own sentence; one who may is not asked again.
  echo "$me: Es fehlen Pakete; sudo fragt nach deinem Passwort, um sie zu installieren." >&2
  if ! sudo -v; then
    echo "$me: sudo lässt dich keine Pakete installieren; es wurde nichts installiert. Bitte eine Administratorin" \
      "oder einen Administrator, die Pakete zu installieren, oder führe als root (su -) aus: $line" >&2
    exit 1
  fi
  sudo=(sudo)
  line="sudo $line"
fi
# sudo clears the environment: apt gets its setting as an argument.
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)

"${apt[@]}" update -q
plan=$(LC_ALL=C apt-get -s -q install --no-install-recommends "${missing[@]}" 2>&1) || {
  printf '%s\n' "$plan" >&2
  echo "$me: apt kann die Pakete oben nicht installieren; es wurde nichts installiert oder entfernt." >&2
  exit 1
}
removed=$(awk '$1 == "Remv" || $1 == "Purg" { print $2 }' <<<"$plan" | sort -u | tr '\n' ' ')
if [ -n "$removed" ]; then
  echo "$me: apt würde ${removed% } entfernen, um die fehlenden Pakete zu installieren; es wurde nichts installiert" \
    "oder entfernt. Entscheide, was bleiben soll, und installiere sie dann selbst: $line" >&2
  exit 1
fi
# Should the plan have changed since the simulation, --no-remove makes apt
# stop rather than remove anything.
"${apt[@]}" install -y -q --no-install-recommends --no-remove "${missing[@]}"
