#!/usr/bin/env bash
# Builds the Debian package from a build tree and checks it as a user would
# get it: the listing holds the executable, its libraries, the desktop entry
# and the icons, and the unpacked program finds its libraries by its run path.
# Usage: test-package.sh <build folder>
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/quellix-package.XXXXXX)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/*.deb)
echo "package: $(basename "$deb")"
listing=$(dpkg -c "$deb")
status=0
for path in ./usr/bin/quellix \
            ./usr/lib/quellix/libquellix_kit.so ./usr/lib/quellix/libquellix_core.so \
            ./usr/lib/quellix/libquellix_platform.so ./usr/lib/quellix/libquellix_gui.so \
            ./usr/lib/quellix/libquellix_zip.so ./usr/lib/quellix/libquellix_net.so \
            ./usr/lib/quellix/libquellix_sign.so ./usr/lib/quellix/libquellix_resample.so \
            ./usr/share/applications/quellix.desktop \
            ./usr/share/icons/hicolor/scalable/apps/quellix.svg \
            ./usr/share/icons/hicolor/symbolic/apps/quellix-symbolic.svg; do
  if ! grep -q " $path\$" <<<"$listing"; then
    echo "missing from the package: $path"; status=1
  fi
done
grep -q "^ Depends: .*libqt6widgets6" < <(dpkg -I "$deb") || { echo "no dependency on the Qt libraries"; status=1; }

# Unpacked anywhere, the program still finds its own libraries: the run path
# is relative to it, never the build tree.
dpkg -x "$deb" "$work/root"
if grep -rq "$build" <(readelf -d "$work"/root/usr/bin/quellix "$work"/root/usr/lib/quellix/*.so); then
  echo "the run path points into the build tree"; status=1
fi
if ldd "$work"/root/usr/bin/quellix "$work"/root/usr/lib/quellix/*.so | grep -q "not found"; then
  ldd "$work"/root/usr/bin/quellix "$work"/root/usr/lib/quellix/*.so | grep "not found"; status=1
fi
# Shipped stripped: no symbol tables beyond what the loader needs.
for f in "$work"/root/usr/bin/quellix "$work"/root/usr/lib/quellix/*.so; do
  if readelf -S "$f" | grep -q " \.symtab "; then
    echo "not stripped: ${f#"$work"/root}"; status=1
  fi
done
"$work"/root/usr/bin/quellix --version | grep -q "^Quellix " || { echo "the unpacked program does not start"; status=1; }
exit $status
