#!/usr/bin/env bash
# Installs the Debian packages Quellix needs. Safe to run again.
#
#   install-deps.sh          what building, packaging and running need, and
#                            the tools the program's optional features run
#                            (the package's Depends and Recommends)
#   install-deps.sh --test   that and the tools the tests use
#
# It never removes a package (scripts/apt-install.sh): when apt would
# remove one to install the others, it says which and stops before
# anything is installed.
set -euo pipefail

case "${1:-}" in
  "") with_tests=0 ;;
  --test) with_tests=1 ;;
  *) echo "usage: $0 [--test]" >&2; exit 2 ;;
esac

run_packages=(
  # Building, and the .deb (cpack's DEB generator runs file and dpkg-shlibdeps).
  build-essential cmake ninja-build pkg-config file dpkg-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-websockets-dev libgl-dev
  libxcb1-dev libxcb-xtest0-dev libxcb-xinput-dev libxcb-shape0-dev libxcb-xfixes0-dev
  libxcb-keysyms1-dev libxcb-dpms0-dev libxkbcommon-dev libxkbcommon-x11-dev libxcb-xkb-dev
  libxcb-ewmh-dev libxcb-icccm4-dev libxcb-res0-dev libxcb-randr0-dev libxcb-composite0-dev libxcb-shm0-dev
  libglib2.0-dev libzip-dev zlib1g-dev libpulse-dev libevdev-dev libsoxr-dev libsodium-dev
  libcurl4-openssl-dev libpipewire-0.3-dev libwayland-dev libwayland-bin wayland-protocols
  libvips-dev libexiv2-dev libqpdf-dev
  libavformat-dev libavcodec-dev libavfilter-dev libswscale-dev libswresample-dev libavutil-dev
  libtesseract-dev libzxing-dev libecal2.0-dev libtracker-sparql-3.0-dev
  # Running: SQLite for the statistics, Qt's German texts, the text
  # recognition's languages, a font.
  libqt6sql6-sqlite qt6-translations-l10n tesseract-ocr-deu tesseract-ocr-eng fonts-dejavu-core
  # What the optional features run where it is installed: icons, the sounds
  # (paplay, which plays through pipewire-pulse as well), cameras and
  # downloads, spoken answers, a recording's thread priorities, a Wayland
  # session without XWayland, the clipboard of sway and KDE (wl-clipboard).
  hicolor-icon-theme adwaita-icon-theme pulseaudio-utils sound-theme-freedesktop
  ffmpeg espeak-ng rtkit qt6-wayland wl-clipboard
)

test_packages=(
  ccache clang lld qt6-tools-dev qt6-webengine-dev
  qpdf gifsicle exiv2 libvips-tools imagemagick
  xvfb xauth openbox tint2 xdotool x11-utils trayer socat dbus dbus-x11
  wmctrl x11-apps x11-xserver-utils xfce4-panel
  xclip python3-dbusmock xterm less python3-gi gir1.2-gtk-4.0
  gnome-settings-daemon-common libglib2.0-bin gsettings-desktop-schemas
  lintian appstream desktop-file-utils man-db
  sox xinput
  jq diffutils tzdata lsof git procps bc locales
  tesseract-ocr zbar-tools
  gnome-keyring
  minisign zip curl
  evolution-data-server
  mpv mpv-mpris playerctl plocate at-spi2-core
  tracker
  weston xwayland libweston-10-dev
  sway swaybg xdg-desktop-portal xdg-desktop-portal-wlr xdg-desktop-portal-gtk
  grim wtype foot
  # --- The tests' private sound server (scripts/sound-server.sh: a PipeWire and WirePlumber of its own; pactl, paplay and pacat talk to it) ---
  pulseaudio-utils
  pipewire pipewire-bin wireplumber
  # --- end of the sound server ---
)

packages=("${run_packages[@]}")
if [ "$with_tests" = 1 ]; then packages+=("${test_packages[@]}"); fi
exec bash "$(dirname "$0")/apt-install.sh" "${packages[@]}"
