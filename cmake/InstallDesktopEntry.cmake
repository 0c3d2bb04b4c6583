# Run at install time (install(SCRIPT)): writes the desktop entry with the
# installed program's full path, so that an install into ~/.local starts from
# the menu before ~/.local/bin is on the PATH (a session adds it only at its
# next login), and TryExec hides the entry once the program is gone. Written
# straight to its place: two installs at once (a package and a test's
# install folder) share no file in the build tree.
set(program "${CMAKE_INSTALL_PREFIX}/bin/quellix")
if(program MATCHES "[\n\r]")
  message(FATAL_ERROR "The install folder holds a line break: ${CMAKE_INSTALL_PREFIX}")
endif()
# Exec: a path of plain characters as it is, any other quoted, with ", `, $
# and \ escaped inside the quotes and every backslash escaped once more as
# the value's own; % is doubled for the field codes. TryExec is a plain
# string: its backslashes alone are escaped.
if(program MATCHES "^[A-Za-z0-9/._+-]+$")
  set(exec "${program}")
else()
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${program}")
  set(exec "\"${exec}\"")
  string(REPLACE "\\" "\\\\" exec "${exec}")
endif()
string(REPLACE "%" "%%" exec "${exec}")
string(REPLACE "\\" "\\\\" try "${program}")
file(READ "${CMAKE_CURRENT_LIST_DIR}/../assets/quellix.desktop.in" entry)
string(REPLACE "TryExec=@QUELLIX_BIN@" "TryExec=${try}" entry "${entry}")
string(REPLACE "Exec=@QUELLIX_BIN@" "Exec=${exec}" entry "${entry}")
set(target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/quellix.desktop")
message(STATUS "Installing: ${target}")
file(WRITE "${target}" "${entry}")
file(CHMOD "${target}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_PREFIX}/share/applications/quellix.desktop")
