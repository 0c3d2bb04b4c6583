#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Quellix needs.
# Safe to run again.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

packages=(
  build-essential cmake ninja-build pkg-config ccache clang lld
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-tools-dev libgl-dev libqt6sql6-sqlite qt6-translations-l10n
  libxcb1-dev libxcb-xtest0-dev libxcb-xinput-dev libxcb-shape0-dev libxcb-xfixes0-dev
  libxcb-keysyms1-dev libxcb-dpms0-dev libxkbcommon-dev libxkbcommon-x11-dev libxcb-xkb-dev
  libxcb-ewmh-dev libxcb-icccm4-dev libxcb-res0-dev libxcb-randr0-dev libxcb-composite0-dev libxcb-shm0-dev libglib2.0-dev
  libzip-dev zlib1g-dev libpulse-dev libevdev-dev libsoxr-dev
  libvips-dev libexiv2-dev libqpdf-dev
  libavformat-dev libavcodec-dev libavfilter-dev libswscale-dev libswresample-dev libavutil-dev
  ffmpeg qpdf gifsicle exiv2 libvips-tools imagemagick
  adwaita-icon-theme fonts-dejavu-core
  xvfb xauth openbox tint2 xdotool x11-utils trayer socat dbus dbus-x11
  wmctrl x11-apps x11-xserver-utils xfce4-panel
  xclip python3-dbusmock xterm less python3-gi gir1.2-gtk-4.0
  gnome-settings-daemon-common libglib2.0-bin gsettings-desktop-schemas
  dpkg-dev lintian appstream desktop-file-utils
  pulseaudio-utils sox xinput
  jq diffutils tzdata lsof git procps bc
  libtesseract-dev tesseract-ocr-deu tesseract-ocr-eng libzxing-dev tesseract-ocr zbar-tools
  espeak-ng
  qt6-websockets-dev
  qt6-webengine-dev
  gnome-keyring
  libsodium-dev minisign zip
  libcurl4-openssl-dev curl
  libecal2.0-dev evolution-data-server
  mpv mpv-mpris playerctl plocate at-spi2-core
  libtracker-sparql-3.0-dev tracker
  weston xwayland libweston-10-dev qt6-wayland
  libpipewire-0.3-dev pipewire pipewire-bin wireplumber
  sway swaybg xdg-desktop-portal xdg-desktop-portal-wlr grim wtype foot libwayland-dev libwayland-bin
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
