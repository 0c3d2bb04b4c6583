# "cpack -G DEB" in the build tree: the Debian packages that install under
# /usr the same layout as "cmake --install". "quellix" holds the program;
# "quellix-signin" the Instagram sign-in module alone, so that Qt WebEngine
# (about 150 MB) comes only with it. Library dependencies come from
# dpkg-shlibdeps, for each package from its own files.
set(CPACK_PACKAGE_NAME quellix)
set(CPACK_PACKAGE_VENDOR "Quellix")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quellix <quellix@tarnwick.ch>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
# Installed binaries carry no symbols: smaller to load and to ship.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Control files with the modes dpkg expects (0644, scripts 0755).
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The program's own libraries lie in lib/quellix; they are part of the package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)

# CPack has every package with a library below /usr/lib call ldconfig; ours
# lie in a folder the loader's cache never reads, so the scripts go again.
# The same step dates every file by the tree's release (the changelog's
# newest entry, else the last commit), so that two builds of one tree give
# the same bytes.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackageScripts.cmake)
set(CPACK_QUELLIX_CHANGELOG ${PROJECT_SOURCE_DIR}/assets/debian/changelog)
set(CPACK_QUELLIX_SOURCE_DIR ${PROJECT_SOURCE_DIR})

set(CPACK_COMPONENTS_ALL quellix)
set(CPACK_DEBIAN_QUELLIX_PACKAGE_NAME quellix)
set(CPACK_DEBIAN_QUELLIX_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_QUELLIX_DESCRIPTION "tray utility suite with an island at the top of the screen
Quellix is a tray utility suite for the Linux desktop. Its heart is the
island, a black panel at the top centre of the screen that opens into pages
of tiles and cards. Around it run switchable modules: a monitor and remote
control for coding agents, AI usage statistics, tasks, an audio mixer,
screenshots and screen recordings, downloads, file conversion, window and
system tools, and a built-in self test. Its texts are German.
.
Deutsch: Quellix ist eine Werkzeugsammlung für den Linux-Desktop mit einer
Insel oben in der Mitte des Bildschirms, die sich zu Seiten mit Kacheln und
Karten öffnet. Darum herum laufen zuschaltbare Module: Coding-Agents,
KI-Nutzung, Aufgaben, Audio-Mischpult, Bildschirmfotos und -aufnahmen,
Downloads, Dateiumwandlung, Fenster- und Systemwerkzeuge und ein
eingebauter Selbsttest.")
# Beyond the libraries: SVG icons need the icon engine; Qt's own dialogs and
# menus speak German with Qt's translations; the AI usage statistics and the
# sign-in read SQLite files; text recognition (built in) reads German and
# English.
set(CPACK_DEBIAN_QUELLIX_PACKAGE_DEPENDS
  "libqt6svg6, qt6-translations-l10n, libqt6sql6-sqlite, tesseract-ocr-deu, tesseract-ocr-eng")
# What a default install runs when it is there and says it misses when not:
# the sounds (paplay or canberra-gtk-play with the freedesktop theme), ffmpeg
# for cameras and downloads, espeak-ng for spoken answers, rtkit for the
# priority of a recording's threads on busy cores, Qt's Wayland platform
# for a Wayland session without XWayland, wl-clipboard for the clipboard of
# a compositor that offers clipboard programs its own (sway, KDE).
# scripts/install-deps.sh installs the same.
set(recommends "hicolor-icon-theme, adwaita-icon-theme, pulseaudio-utils | gnome-session-canberra, sound-theme-freedesktop, ffmpeg, espeak-ng, rtkit, qt6-wayland, wl-clipboard")
if(TARGET quellix_signin)
  string(APPEND recommends ", quellix-signin (= ${PROJECT_VERSION})")
endif()
set(CPACK_DEBIAN_QUELLIX_PACKAGE_RECOMMENDS "${recommends}")
# Used only where the user chose them: the system voice, the command search's
# file index, sending to a phone. Not yt-dlp: Debian's is too old for most
# sites, and the downloads pane asks for the user's own (pipx).
set(CPACK_DEBIAN_QUELLIX_PACKAGE_SUGGESTS "speech-dispatcher, plocate, kdeconnect")

if(TARGET quellix_signin)
  list(APPEND CPACK_COMPONENTS_ALL signin)
  set(CPACK_DEBIAN_SIGNIN_PACKAGE_NAME quellix-signin)
  set(CPACK_DEBIAN_SIGNIN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_SIGNIN_PACKAGE_SECTION web)
  set(CPACK_DEBIAN_SIGNIN_PACKAGE_DEPENDS "quellix (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_SIGNIN_DESCRIPTION "Instagram sign-in for Quellix's downloads
The sign-in window on Qt WebEngine that Quellix opens when the user signs in
to Instagram for downloads. Without this package Quellix works and its
download settings say that the sign-in is not available.
.
Deutsch: Das Anmeldefenster (Qt WebEngine), das Quellix für die Anmeldung
bei Instagram öffnet. Ohne dieses Paket sagen die Download-Einstellungen,
dass die Anmeldung nicht verfügbar ist.")
endif()
include(CPack)
