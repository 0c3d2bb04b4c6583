#!/usr/bin/env bash
# scripts/apt-install.sh against apt itself, in an apt world of its own: a
# local archive and a package database in which "sound-b" is installed.
# "sound-a" conflicts with it. Installing what would remove a package stops
# before anything changes and names the package; what removes nothing is
# installed with --no-remove; what is installed already needs no apt at all.
# apt-get runs for real, except that an install that is no simulation is
# only written down.
# Usage: apt_install_keeps_packages.sh <scripts/apt-install.sh>
set -u
script=$1
for tool in apt-get dpkg-query; do
  command -v "$tool" >/dev/null || { echo "SKIP: needs $tool"; exit 77; }
done
real_apt=$(command -v apt-get)

w=$(mktemp -d /tmp/quellix-apt.XXXXXX)
trap 'rm -rf "$w"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

mkdir -p "$w/repo" "$w/lists/partial" "$w/cache/archives/partial" "$w/etc/apt.conf.d" \
         "$w/etc/preferences.d" "$w/etc/sources.list.d" "$w/etc/trusted.gpg.d" "$w/dpkg/info" "$w/bin"
stanza() { # name [extra field line]
  printf 'Package: %s\nVersion: 1.0\nArchitecture: all\nFilename: ./%s.deb\nSize: 100\nSHA256: %064d\n' "$1" "$1" 0
  [ -z "${2:-}" ] || printf '%s\n' "$2"
  printf 'Description: %s\n\n' "$1"
}
{ stanza sound-a "Conflicts: sound-b"; stanza sound-b; stanza tool-c; } >"$w/repo/Packages"
printf 'Package: sound-b\nStatus: install ok installed\nVersion: 1.0\nArchitecture: all\nDescription: sound-b\n\n' >"$w/dpkg/status"
echo "deb [trusted=yes] file:$w/repo ./" >"$w/etc/sources.list"
cat >"$w/apt.conf" <<EOF
Dir::Etc "$w/etc";
Dir::State "$w";
Dir::State::Lists "$w/lists";
Dir::State::status "$w/dpkg/status";
Dir::Cache "$w/cache";
Debug::NoLocking "true";
APT::Sandbox::User "$(id -un)";
EOF
export APT_CONFIG=$w/apt.conf DPKG_ADMINDIR=$w/dpkg

# The stand-ins: sudo runs its command; apt-get writes every call down and
# runs all but a real install.
cat >"$w/bin/apt-get" <<EOF
#!/usr/bin/env bash
echo "\$*" >>"$w/calls"
case " \$* " in
  *" update "*|*" -s "*) exec "$real_apt" "\$@" ;;
esac
exit 0
EOF
# sudo -v says whether the user may use sudo: SUDO_REFUSES=1 plays one who
# may not (sudo's own sentence, then its failure).
cat >"$w/bin/sudo" <<'EOF'
#!/usr/bin/env bash
if [ "$1" = -v ]; then
  [ "${SUDO_REFUSES:-0}" = 1 ] || exit 0
  echo "Sorry, user $(id -un) may not run sudo on $(hostname)." >&2
  exit 1
fi
exec "$@"
EOF
chmod +x "$w/bin/apt-get" "$w/bin/sudo"
export PATH="$w/bin:$PATH"

# packages | exit status | what its error names | apt: installs for real,
# plans only, or is not asked at all
cases=(
  "sound-a tool-c|1|apt würde sound-b entfernen|plans"
  "tool-c|0||installs"
  "no-such-package|1|apt kann die Pakete oben nicht installieren|plans"
  "sound-b|0||none"
)
for case in "${cases[@]}"; do
  IFS='|' read -r packages want_status want_error want_install <<<"$case"
  rm -f "$w/calls"
  # shellcheck disable=SC2086 # the case's packages are words
  bash "$script" $packages >"$w/out" 2>"$w/err"
  status=$?
  [ "$status" = "$want_status" ] || fail "$packages: exit status $status, not $want_status: $(cat "$w/err")"
  if [ -n "$want_error" ] && ! grep -q "$want_error" "$w/err"; then
    fail "$packages: the error does not say '$want_error': $(cat "$w/err")"
  fi
  # The refusal to remove names the line that installs what is missing.
  if [[ "$want_error" == *entfernen* ]] && ! grep -q -- "apt-get install --no-install-recommends $packages\$" "$w/err"; then
    fail "$packages: the error names no command to run: $(cat "$w/err")"
  fi
  installs=$(grep -Ev '(^| )(update|-s)( |$)' "$w/calls" 2>/dev/null || true)
  case "$want_install" in
    installs)
      if ! grep -q -- "--no-remove.* $packages\$" <<<"$installs"; then
        fail "$packages: not installed with --no-remove: ${installs:-no install}"
      fi ;;
    plans) [ -z "$installs" ] || fail "$packages: apt installed for real: $installs" ;;
    none) [ ! -e "$w/calls" ] || fail "$packages: apt-get ran for what is installed: $(cat "$w/calls")" ;;
  esac
done

# One who may not use sudo reads, in German, whom to ask and the line to run
# as root; apt is not asked at all. (As root no sudo is used.)
if [ "$(id -u)" -ne 0 ]; then
  rm -f "$w/calls"
  SUDO_REFUSES=1 bash "$script" tool-c >"$w/out" 2>"$w/err"
  status=$?
  [ "$status" = 1 ] || fail "refused sudo: exit status $status, not 1"
  grep -q "sudo lässt dich keine Pakete installieren" "$w/err" || fail "refused sudo: not said in German: $(cat "$w/err")"
  grep -q "Administrator.*als root (su -) aus: apt-get install --no-install-recommends tool-c\$" "$w/err" \
    || fail "refused sudo: names neither whom to ask nor the line: $(cat "$w/err")"
  [ ! -e "$w/calls" ] || fail "refused sudo: apt-get ran: $(cat "$w/calls")"
else
  echo "note: run as root, the refusal of sudo is not tried"
fi

[ "$failed" = 0 ] && echo "PASS"
exit "$failed"
