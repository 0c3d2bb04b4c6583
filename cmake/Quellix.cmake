# Shared build settings and helpers.

function(quellix_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
    -Wnon-virtual-dtor -Woverloaded-virtual -Wno-missing-field-initializers
    # A precompiled header that does not fit is read as plain headers: slower, never wrong.
    -Wno-error=invalid-pch)
  if(QUELLIX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(QUELLIX_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  target_compile_definitions(${target} PRIVATE
    QT_NO_FOREACH QT_USE_QSTRINGBUILDER)
endfunction()

# Sources of one layer: every .cpp/.h below the given folders. New files join
# their layer by being placed in its folder; no list is kept by hand.
function(quellix_sources out)
  set(all)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
    list(APPEND all ${found})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# A module that calls nothing of the C library itself (a table of another
# library's functions) is still loaded by a program that expects every
# object to name it (the unloading of its statics does).
function(quellix_module_names_libc target)
  target_link_options(${target} PRIVATE "LINKER:--push-state,--no-as-needed,-lc,--pop-state")
endfunction()

# A module that hands the platform library another library's functions as a
# table (kit/function_table.h): built with the program, opened on first use.
function(quellix_function_module target source header)
  add_library(${target} MODULE ${source} ${header})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${ARGN})
  quellix_module_names_libc(${target})
  quellix_warnings(${target})
  add_dependencies(quellix_platform ${target})
endfunction()

# The program's own shared libraries bind their references to their own
# functions and data at link time: fewer symbol look-ups when the GUI library
# is opened at start. What must stay one object for every library (a static
# inside an inline function, a template's static) is left to the loader, as
# cmake/preemptible.sh finds it in the library's objects.
# These are the libraries every start opens before the island is on the
# screen, and they call some four thousand functions of Qt's and each
# other's: bound at load, each would be looked up before the first picture
# (about 2 ms of a 25 ms start), though a start calls few of them. They are
# bound on their first call instead (-z lazy, which overrides the build's
# -z now for them alone); their other relocations are still made read-only
# after loading (-z relro), and the libraries opened later keep -z now.
function(quellix_shared_library target)
  set(list ${CMAKE_CURRENT_BINARY_DIR}/${target}.preemptible)
  add_custom_command(TARGET ${target} PRE_LINK
    COMMAND ${PROJECT_SOURCE_DIR}/cmake/preemptible.sh ${CMAKE_NM} ${list} "$<TARGET_OBJECTS:${target}>"
    COMMAND_EXPAND_LISTS VERBATIM)
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic-functions -Wl,--dynamic-list=${list} -Wl,-O1 -Wl,-z,lazy)
  # The functions a start runs before the island is mapped lie side by side
  # at the front of the library's code (cmake/start-order/, written by
  # scripts/start-order.sh): spread over its megabytes they would be read in
  # by some forty page faults more. Each function is a section of its own
  # for that; one the list does not name stays where it was.
  target_compile_options(${target} PRIVATE -ffunction-sections)
  set(order ${PROJECT_SOURCE_DIR}/cmake/start-order/lib${target}.ld)
  if(QUELLIX_START_ORDER AND EXISTS ${order})
    target_link_options(${target} PRIVATE -Wl,-T,${order})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${order})
  endif()
endfunction()

# Precompiled headers: the Qt headers most files of a layer read are parsed
# once per library (cmake/pch/<flavour>.h) instead of once per file. The build
# is the same without them (-DQUELLIX_PCH=OFF); sources include what they use.
function(quellix_precompile target flavour)
  if(QUELLIX_PCH)
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/${flavour}.h)
  endif()
endfunction()

# The Qt libraries of the two kinds of test: a precompiled header is valid only
# where the same Qt libraries (and so the same QT_*_LIB macros) are in force,
# so every test of a kind links the same ones and reuses one header.
set(QUELLIX_TEST_QT_core Qt6::Test Qt6::Core Qt6::DBus Qt6::Concurrent)
set(QUELLIX_TEST_QT_gui ${QUELLIX_TEST_QT_core} Qt6::Gui Qt6::Widgets Qt6::Svg)

# Settings every test executable shares (also the hosts of the tests'
# precompiled headers in tests/CMakeLists.txt).
function(quellix_test_settings name flavour)
  target_link_libraries(${name} PRIVATE ${QUELLIX_TEST_QT_${flavour}})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE QUELLIX_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    QUELLIX_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  # Qt Test's source and build folders differ per test folder and would make
  # every shared header invalid; the tests find their data through
  # QUELLIX_TEST_DATA instead.
  target_compile_options(${name} PRIVATE -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
  quellix_warnings(${name})
endfunction()

# quellix_add_test(NAME SOURCES a.cpp ... LIBS lib ... [LABELS gui x11 dbus pulse] [ENV K=V ...])
# One Qt Test executable. GUI tests run on the offscreen platform; every test
# gets its own throw-away data folder and settings folder.
function(quellix_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  # Refuses to run in the user's own home folder (tests/support/sealed_run.cpp).
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/sealed_run.cpp)
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  if(T_LIBS MATCHES "quellix_gui|quellix_platform|Qt6::Gui|Qt6::Widgets|Qt6::Svg")
    set(flavour gui)
  else()
    set(flavour core)
  endif()
  quellix_test_settings(${name} ${flavour})
  # Another library's macros (QT_NETWORK_LIB, a pkg-config package's) would
  # make the shared header invalid: such a test reads its headers itself.
  set(foreign ${T_LIBS})
  list(FILTER foreign EXCLUDE REGEX "^(quellix_[a-z_]+|Qt6::(Core|Gui|Widgets|Svg|DBus|Concurrent|Test))$")
  if(QUELLIX_PCH AND NOT foreign)
    target_precompile_headers(${name} REUSE_FROM quellix_test_pch_${flavour})
    # A test made of sources alone includes its moc output itself, so its
    # mocs_compilation.cpp is empty; reading the header into it would cost a
    # second for nothing.
    set(headers ${T_SOURCES})
    list(FILTER headers INCLUDE REGEX "\\.h$")
    if(NOT headers)
      set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
        TARGET_DIRECTORY ${name} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endif()
  set(runner ${PROJECT_SOURCE_DIR}/scripts/run-test.sh)
  add_test(NAME ${name} COMMAND ${runner} $<TARGET_FILE:${name}>)
  set(env "QT_QPA_PLATFORM=offscreen" "QUELLIX_TEST_NAME=${name}" ${T_ENV})
  if("x11" IN_LIST T_LABELS)
    list(APPEND env "QUELLIX_NEEDS_X11=1")
  endif()
  if("dbus" IN_LIST T_LABELS)
    list(APPEND env "QUELLIX_NEEDS_DBUS=1")
  endif()
  if("pulse" IN_LIST T_LABELS)
    list(APPEND env "QUELLIX_NEEDS_PULSE=1")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" LABELS "${T_LABELS}" TIMEOUT 300)
  # Tests on an X server drive it from outside with real timing: they run one
  # at a time, so that a busy machine cannot starve the program they watch.
  # They form the suite's longest chain, so they start first (ctest runs the
  # costliest first until it has timings of its own) and the other tests fill
  # the remaining jobs beside them.
  if("x11" IN_LIST T_LABELS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK x11_display COST 1000)
  endif()
endfunction()

# Sources of one layer inside the feature folders: every <layer>/ folder below
# features/<area>/ (also nested, as features/island/tiles/rules/).
function(quellix_feature_layer out layer)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/features/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/features/*.h)
  list(FILTER found INCLUDE REGEX "/features/[^/]+/(.+/)?${layer}/")
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The libraries hide every symbol a header does not export (src/kit/export.h):
# a header without the export pair would link inside its own library and fail
# only where another one uses it, so the configure step names it at once.
function(quellix_check_exports)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(h IN LISTS headers)
    if(h MATCHES "/kit/export\\.h$")
      continue()
    endif()
    file(STRINGS ${h} marks REGEX "^QUELLIX_EXPORT_(BEGIN|END)$")
    list(LENGTH marks n)
    if(NOT n EQUAL 2)
      file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${h})
      message(FATAL_ERROR "${shown}: wrap the header's declarations in QUELLIX_EXPORT_BEGIN and "
        "QUELLIX_EXPORT_END (src/kit/export.h), each on a line of its own.")
    endif()
  endforeach()
endfunction()

# Names Qt's libraries first among a library's dependencies. The loader looks
# a symbol up in the dependencies of the library opened in the order they are
# named, and a start binds some thousands, most of them Qt's own libraries
# binding each other's: named after the program's libraries and the dozen
# they link, each of those lookups would first pass all of these. They are
# named before any object file, where --as-needed (the compiler's default
# here) would drop a library nothing has asked for yet and name it again
# only later, at its place among the others: so the linker keeps them
# whatever it is told (each of them is needed all the same).
function(quellix_search_first target)
  set(first)
  foreach(library IN LISTS ARGN)
    list(APPEND first $<TARGET_LINKER_FILE:${library}>)
  endforeach()
  target_link_options(${target} PRIVATE "LINKER:--push-state,--no-as-needed" ${first} "LINKER:--pop-state")
endfunction()
