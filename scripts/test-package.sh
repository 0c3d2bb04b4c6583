#!/usr/bin/env bash
# Builds the Debian packages from a build tree and checks them as a user and
# a packager get them: the listing holds the executable, its libraries, the
# desktop entry, the icons, the licence, the changelog, the manual page and
# the AppStream entry; the dependencies leave the web engine to the sign-in
# package; the unpacked program finds its libraries by its run path, and
# nothing in the package names the folder it was built in; lintian reports
# no error.
# Usage: test-package.sh <build folder>
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$(dirname "$0")/.." && pwd)
for tool in lintian appstreamcli desktop-file-validate man dpkg-parsechangelog; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh --test)"; exit 1; }
done
work=$(mktemp -d /tmp/quellix-package.XXXXXX)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/quellix_*.deb)
signin=$(ls "$work"/out/quellix-signin_*.deb 2>/dev/null || true)
echo "packages: $(cd "$work/out" && ls ./*.deb | tr '\n' ' ')"
listing=$(dpkg -c "$deb")
status=0
for path in ./usr/bin/quellix \
            ./usr/lib/quellix/libquellix_kit.so ./usr/lib/quellix/libquellix_core.so \
            ./usr/lib/quellix/libquellix_platform.so ./usr/lib/quellix/libquellix_gui.so \
            ./usr/lib/quellix/libquellix_zip.so ./usr/lib/quellix/libquellix_net.so \
            ./usr/lib/quellix/libquellix_sign.so ./usr/lib/quellix/libquellix_resample.so \
            ./usr/lib/quellix/libquellix_sqlite.so ./usr/lib/quellix/libquellix_xcbext.so \
            ./usr/lib/quellix/libquellix_evdev.so ./usr/lib/quellix/libquellix_waylandkeys.so \
            ./usr/lib/quellix/libquellix_pulse.so ./usr/lib/quellix/libquellix_gio.so \
            ./usr/share/applications/quellix.desktop \
            ./usr/share/icons/hicolor/scalable/apps/quellix.svg \
            ./usr/share/icons/hicolor/symbolic/apps/quellix-symbolic.svg \
            ./usr/share/doc/quellix/copyright ./usr/share/doc/quellix/changelog.gz \
            ./usr/share/man/man1/quellix.1.gz ./usr/share/metainfo/ch.tarnwick.quellix.metainfo.xml; do
  if ! grep -q " $path\$" <<<"$listing"; then
    echo "missing from the package: $path"; status=1
  fi
done
if grep -q "libquellix_signin" <<<"$listing"; then
  echo "the sign-in module is in the main package"; status=1
fi

# Depends: what a default install needs; the web engine only through the
# sign-in package, which the main one recommends.
info=$(dpkg-deb -f "$deb" Depends Recommends Suggests Description)
depends=$(dpkg-deb -f "$deb" Depends)
grep -q "libqt6widgets6" <<<"$depends" || { echo "no dependency on the Qt libraries"; status=1; }
if grep -Eq "webengine|libqt6quick" <<<"$depends"; then
  echo "the web engine is a dependency: $depends"; status=1
fi
for tool in sound-theme-freedesktop ffmpeg espeak-ng rtkit qt6-wayland wl-clipboard speech-dispatcher plocate kdeconnect; do
  grep -q "$tool" <<<"$info" || { echo "not declared: $tool"; status=1; }
done
# Debian's yt-dlp is too old for most sites: the program asks for the user's own.
if grep -q "yt-dlp" <<<"$info"; then echo "yt-dlp is declared: $info"; status=1; fi
if [ -n "$signin" ]; then
  grep -q "quellix-signin" <<<"$(dpkg-deb -f "$deb" Recommends)" || { echo "quellix-signin is not recommended"; status=1; }
  grep -q " ./usr/lib/quellix/libquellix_signin.so$" <<<"$(dpkg-deb -c "$signin")" || { echo "no module in quellix-signin"; status=1; }
  dpkg-deb -f "$signin" Depends | grep -q "libqt6webenginewidgets6" || { echo "quellix-signin does not bring the web engine"; status=1; }
fi
# An English description, and a German one beside it.
grep -q "tray utility suite" <<<"$info" && grep -q "Werkzeugsammlung" <<<"$info" \
  || { echo "the description is not in English and German"; status=1; }

# Two builds of one tree give the same bytes: no file or control entry is
# dated after the release (the builder's SOURCE_DATE_EPOCH, else the
# changelog's newest entry), whenever the build ran.
epoch=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l "$source/assets/debian/changelog" -STimestamp)}
release=$(TZ=UTC date -d "@$epoch" '+%F %T')
for pkg in "$deb" $signin; do
  for part in --fsys-tarfile --ctrl-tarfile; do
    later=$(dpkg-deb "$part" "$pkg" | TZ=UTC tar -tv --full-time | awk -v t="$release" '$4 " " $5 > t')
    if [ -n "$later" ]; then
      echo "$(basename "$pkg") holds entries dated after $release:"; head -5 <<<"$later"; status=1
    fi
  done
done

# The program's libraries lie in a folder of its own: the loader's cache
# is not asked for them, so no maintainer script calls ldconfig.
for pkg in "$deb" $signin; do
  rm -rf "$work/control" && dpkg-deb -e "$pkg" "$work/control"
  if grep -rqs "ldconfig" "$work/control"; then
    echo "ldconfig in the maintainer scripts of $(basename "$pkg")"; status=1
  fi
done

dpkg -x "$deb" "$work/root"
[ -z "$signin" ] || dpkg -x "$signin" "$work/root"
root="$work/root"

# The run paths are the installed ones, nothing left of the build tree (a
# rewritten one would keep its length, and two builds would differ).
runpath() { readelf -d "$1" | sed -nE 's/.*\((RUNPATH|RPATH)\).*\[(.*)\]/\2/p'; }
[ "$(runpath "$root/usr/bin/quellix")" = '$ORIGIN/../lib/quellix' ] \
  || { echo "run path of quellix: $(runpath "$root/usr/bin/quellix")"; status=1; }
for f in "$root"/usr/lib/quellix/*.so; do
  [ "$(runpath "$f")" = '$ORIGIN' ] || { echo "run path of ${f#"$root"}: $(runpath "$f")"; status=1; }
done
# Debug trees keep their folders for the debugger (__FILE__ in Qt's
# messages); every other build leaves them out of what it ships.
if ! grep -q "^CMAKE_BUILD_TYPE:STRING=Debug$" "$build/CMakeCache.txt"; then
  if grep -rlaF -e "$build" -e "$source" "$root"; then
    echo "the files above name the build or source folder"; status=1
  fi
fi
if ldd "$root"/usr/bin/quellix "$root"/usr/lib/quellix/*.so | grep -q "not found"; then
  ldd "$root"/usr/bin/quellix "$root"/usr/lib/quellix/*.so | grep "not found"; status=1
fi
# Shipped stripped: no symbol tables beyond what the loader needs.
for f in "$root"/usr/bin/quellix "$root"/usr/lib/quellix/*.so; do
  if readelf -S "$f" | grep -q " \.symtab "; then
    echo "not stripped: ${f#"$root"}"; status=1
  fi
done
"$root"/usr/bin/quellix --version | grep -q "^Quellix " || { echo "the unpacked program does not start"; status=1; }

# The desktop entry starts the installed program by its path and hides once
# it is gone.
entry="$root/usr/share/applications/quellix.desktop"
desktop-file-validate "$entry" || status=1
grep -qx "TryExec=/usr/bin/quellix" "$entry" && grep -qx "Exec=/usr/bin/quellix" "$entry" \
  || { echo "the desktop entry does not name /usr/bin/quellix:"; cat "$entry"; status=1; }
grep -q "^Comment=.*Infobereich" "$entry" || { echo "the desktop entry's comment: $(grep ^Comment "$entry")"; status=1; }
appstreamcli validate --no-net "$root/usr/share/metainfo/ch.tarnwick.quellix.metainfo.xml" || status=1

# The manual page is German and names every option that --help names.
page=$(MANWIDTH=100 LC_ALL=C.UTF-8 man --warnings=all -l "$root/usr/share/man/man1/quellix.1.gz" 2>"$work/man.err")
if [ -s "$work/man.err" ]; then echo "man:"; cat "$work/man.err"; status=1; fi
grep -q "^OPTIONEN" <<<"$page" || { echo "the manual page is not German"; status=1; }
for option in $("$root"/usr/bin/quellix --help | grep -oE '^  --[a-z]+'); do
  grep -q -- "^ *$option\b" <<<"$page" || { echo "the manual page lacks $option"; status=1; }
done
zcat "$root/usr/share/doc/quellix/changelog.gz" | head -1 | grep -q "^quellix (" \
  || { echo "no Debian changelog"; status=1; }
grep -q "^License: GPL-3+" "$root/usr/share/doc/quellix/copyright" || { echo "no licence in the copyright file"; status=1; }

# lintian: no error.
for pkg in "$deb" $signin; do
  lintian --tag-display-limit 0 "$pkg" >"$work/lintian.txt" 2>&1 || true
  if grep -q "^E: " "$work/lintian.txt"; then
    echo "lintian on $(basename "$pkg"):"; cat "$work/lintian.txt"; status=1
  fi
done
exit $status
