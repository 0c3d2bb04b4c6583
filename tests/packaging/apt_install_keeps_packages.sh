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
printf '#!/usr/bin/env bash\nexec "$@"\n' >"$w/bin/sudo"
chmod +x "$w/bin/apt-get" "$w/bin/sudo"
export PATH="$w/bin:$PATH"

# packages | exit status | what its error names | apt: installs for real,
# plans only, or is not asked at all
cases=(
  "sound-a tool-c|1|would remove sound-b|plans"
  "tool-c|0||installs"
  "no-such-package|1|apt cannot install|plans"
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

[ "$failed" = 0 ] && echo "PASS"
exit "$failed"
