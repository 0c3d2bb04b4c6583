# Run by cpack once the packages are built (CPACK_POST_BUILD_SCRIPTS): takes
# out the maintainer scripts CPack writes for every package with a library
# below /usr/lib. They call ldconfig, and the program's libraries lie in
# /usr/lib/quellix, a folder the loader's cache never reads: the packages
# need no scripts at all.
#
# The packages are packed again with SOURCE_DATE_EPOCH, which dpkg-deb takes
# for the archive's dates and as the latest date of any file in it: the
# files' own dates are those of the build, so two builds of one tree would
# differ in them alone. Unless the builder sets it, it is the release date
# of the changelog's newest entry, or without one the last commit's.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND dpkg-parsechangelog -l "${CPACK_QUELLIX_CHANGELOG}" -STimestamp
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed OR NOT epoch MATCHES "^[0-9]+$")
    execute_process(COMMAND git -C "${CPACK_QUELLIX_SOURCE_DIR}" log -1 --format=%ct
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  endif()
  if(failed OR NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "neither ${CPACK_QUELLIX_CHANGELOG} nor git gives the release date; set SOURCE_DATE_EPOCH")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${deb}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb -R "${deb}" "${tree}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dpkg-deb cannot unpack ${deb}")
  endif()
  file(REMOVE "${tree}/DEBIAN/postinst" "${tree}/DEBIAN/postrm")
  execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip -b "${tree}" "${deb}" OUTPUT_QUIET RESULT_VARIABLE failed)
  file(REMOVE_RECURSE "${tree}")
  if(failed)
    message(FATAL_ERROR "dpkg-deb cannot pack ${deb}")
  endif()
endforeach()
