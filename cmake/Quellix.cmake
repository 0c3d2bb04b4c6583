# Shared build settings and helpers.

function(quellix_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
    -Wnon-virtual-dtor -Woverloaded-virtual -Wno-missing-field-initializers)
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

# quellix_add_test(NAME SOURCES a.cpp ... LIBS lib ... [LABELS gui x11 dbus] [ENV K=V ...])
# One Qt Test executable. GUI tests run on the offscreen platform; every test
# gets its own throw-away data folder and settings folder.
function(quellix_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE QUELLIX_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    QUELLIX_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  quellix_warnings(${name})
  set(runner ${PROJECT_SOURCE_DIR}/scripts/run-test.sh)
  add_test(NAME ${name} COMMAND ${runner} $<TARGET_FILE:${name}>)
  set(env "QT_QPA_PLATFORM=offscreen" "QUELLIX_TEST_NAME=${name}" ${T_ENV})
  if("x11" IN_LIST T_LABELS)
    list(APPEND env "QUELLIX_NEEDS_X11=1")
  endif()
  if("dbus" IN_LIST T_LABELS)
    list(APPEND env "QUELLIX_NEEDS_DBUS=1")
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" LABELS "${T_LABELS}" TIMEOUT 300)
  # Tests on an X server drive it from outside with real timing: they run one
  # at a time, so that a busy machine cannot starve the program they watch.
  if("x11" IN_LIST T_LABELS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK x11_display)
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
