# "cpack -G DEB" in the build tree: a Debian package that installs under /usr
# the same layout as "cmake --install". Its dependencies come from
# dpkg-shlibdeps, so apt installs the libraries it needs.
set(CPACK_PACKAGE_NAME quellix)
set(CPACK_PACKAGE_VENDOR "Quellix")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Werkzeugsammlung für den Linux-Desktop mit einer Insel oben am Bildschirm")
set(CPACK_PACKAGE_CONTACT "Quellix <quellix@tarnwick.ch>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
# Installed binaries carry no symbols: smaller to load and to ship.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The program's own libraries lie in lib/quellix; they are part of the package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
# SVG icons need the icon engine; the tray works without a panel of its own.
# Qt's own dialogs and menus speak German with Qt's translations.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hicolor-icon-theme, adwaita-icon-theme")
include(CPack)
