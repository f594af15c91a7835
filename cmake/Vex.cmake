# Helpers that make a subsystem's two libraries and its test binaries.
#
#   vex_add_subsystem(<name> [DEPS vex_x ...] [LIBS lib ...] [UI_DEPS ...] [UI_LIBS ...])
#     vex_<name>     logic:   *.cpp of the folder (not ui/), Qt6::Core and Qt6::Gui only
#     vex_<name>_ui  windows: ui/*.cpp, links vex_<name> and Qt6::Widgets
#   vex_add_tests(<name> [LIBS ...])
#     test_<name>    tests/<folder>/*.cpp against vex_<name>
#     test_<name>_ui tests/<folder>/ui/*.cpp against vex_<name>_ui (when that folder has sources)
#   vex_add_bench(<name> SOURCE ... [LIBS ...])
#     bench_<name>   a benchmark program of bench/ with its smoke and broken runs (below)

set(VEX_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# Shared precompiled headers (GCC builds): the Qt, standard and GoogleTest headers most files
# include, precompiled once per kind of target and reused by every target of that kind (logic
# libraries, window libraries, logic tests, window tests; the benchmark programs take the logic
# libraries' one). Even in unity batches most of a compile was those headers: with them, a cold
# build of two test binaries and their libraries took 14 % less CPU (1,550 s against 1,796 s) and
# 18 % less wall. Only system headers go in, so the generated header names no path of the
# checkout. A file still includes what it uses; the precompiled header only comes first.
set(VEX_PCH_LOGIC
  <algorithm> <cmath> <functional> <map> <memory> <mutex> <optional> <set> <string> <utility> <vector>
  <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QMap> <QObject> <QPointer>
  <QRegularExpression> <QSet> <QString> <QStringList> <QTextStream> <QTimer> <QtGlobal> <QColor>
  <QFont> <QImage>)
set(VEX_PCH_UI ${VEX_PCH_LOGIC}
  <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QFormLayout> <QGridLayout> <QHBoxLayout>
  <QHeaderView> <QLabel> <QLineEdit> <QMenu> <QPushButton> <QTabWidget> <QTableView> <QToolBar>
  <QToolButton> <QVBoxLayout> <QWidget>)
set(VEX_PCH_TEST <gtest/gtest.h> <QCoreApplication> <QProcess> <QTemporaryDir>)

option(VEX_PCH "Shared precompiled headers (GCC builds)" ON)
set(VEX_USE_PCH OFF)
if(VEX_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT VEX_FUZZ)
  set(VEX_USE_PCH ON)
endif()

# vex_pch_<kind>: a small library that owns the precompiled header of its kind.
function(_vex_add_pch_owner kind links headers)
  add_library(vex_pch_${kind} STATIC ${CMAKE_SOURCE_DIR}/cmake/pch/pch.cpp)
  target_compile_options(vex_pch_${kind} PRIVATE ${VEX_WARNINGS})
  target_link_libraries(vex_pch_${kind} PRIVATE ${links})
  target_precompile_headers(vex_pch_${kind} PRIVATE ${headers})
endfunction()

function(vex_setup_pch)
  if(NOT VEX_USE_PCH)
    return()
  endif()
  _vex_add_pch_owner(logic "Qt6::Core;Qt6::Gui" "${VEX_PCH_LOGIC}")
  _vex_add_pch_owner(ui "Qt6::Widgets" "${VEX_PCH_UI}")
  _vex_add_pch_owner(test "Qt6::Core;Qt6::Gui;GTest::gtest;GTest::gmock" "${VEX_PCH_LOGIC};${VEX_PCH_TEST}")
  _vex_add_pch_owner(test_ui "Qt6::Widgets;GTest::gtest;GTest::gmock" "${VEX_PCH_UI};${VEX_PCH_TEST}")
endfunction()

# Lets a target reuse the precompiled header of its kind (logic, ui, test, test_ui).
function(vex_use_pch target kind)
  if(VEX_USE_PCH AND TARGET vex_pch_${kind})
    target_precompile_headers(${target} REUSE_FROM vex_pch_${kind})
  endif()
endfunction()

# Unity batches: a library's sources are compiled a few at a time through generated files that
# include them, so the project's own headers are parsed and Qt's templates instantiated once per
# batch rather than once per file. The generated files name the sources relative to the source
# root (found through the include path), never by absolute path, so the compiler cache serves a
# clone in another folder. A batch file is rewritten only when its list changes. A source that a
# second target of the same folder also compiles, or whose helpers share names with a neighbour's,
# is named in VEX_UNITY_KEEP and stays on its own; so does a source with compile settings of its
# own (definitions, include folders, options). The batches are made when the folder's CMakeLists
# has been read, so sources a folder adds to the target afterwards (its subfolders') are batched too.
option(VEX_UNITY "Compile libraries in unity batches" ON)
set(VEX_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")

function(vex_unity target)
  if(NOT VEX_UNITY OR VEX_FUZZ)
    return()
  endif()
  cmake_language(EVAL CODE
    "cmake_language(DEFER CALL _vex_unity_now [[${target}]] [[${VEX_UNITY_KEEP}]])")
endfunction()

function(_vex_unity_now target keep)
  get_target_property(all ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(cpp)
  foreach(f IN LISTS all)
    get_filename_component(name "${f}" NAME)
    set(own)
    if(f MATCHES "\\.cpp$")
      foreach(prop COMPILE_DEFINITIONS INCLUDE_DIRECTORIES COMPILE_OPTIONS COMPILE_FLAGS)
        get_source_file_property(v "${f}" TARGET_DIRECTORY ${target} ${prop})
        if(v)
          set(own ON)
        endif()
      endforeach()
    endif()
    if(f MATCHES "\\.cpp$" AND NOT name IN_LIST keep AND NOT own)
      if(NOT IS_ABSOLUTE "${f}")
        set(f "${dir}/${f}")
      endif()
      list(APPEND cpp "${f}")
    endif()
  endforeach()
  list(LENGTH cpp n)
  if(n LESS 2)
    return()
  endif()
  list(SORT cpp)
  set(batch)
  set(k 0)
  set(made)
  math(EXPR last "${n} - 1")
  foreach(i RANGE ${last})
    list(GET cpp ${i} f)
    file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${f}")
    string(APPEND batch "#include \"${rel}\"\n")
    math(EXPR fill "(${i} + 1) % ${VEX_UNITY_BATCH}")
    if(fill EQUAL 0 OR i EQUAL last)
      set(out "${CMAKE_BINARY_DIR}/unity/${target}_${k}.cpp")
      set(old "")
      if(EXISTS "${out}")
        file(READ "${out}" old)
      endif()
      if(NOT old STREQUAL batch)
        file(WRITE "${out}" "${batch}")
      endif()
      list(APPEND made "${out}")
      set(batch)
      math(EXPR k "${k} + 1")
    endif()
  endforeach()
  set_source_files_properties(${cpp} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${made})
  target_include_directories(${target} AFTER PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

function(vex_add_subsystem name)
  cmake_parse_arguments(A "" "" "DEPS;LIBS;UI_DEPS;UI_LIBS" ${ARGN})
  file(GLOB logic_src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  file(GLOB ui_src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.h)

  add_library(vex_${name} STATIC ${logic_src})
  target_include_directories(vex_${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(vex_${name} PRIVATE ${VEX_WARNINGS})
  set_target_properties(vex_${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(vex_${name} PUBLIC Qt6::Core Qt6::Gui ${A_DEPS} ${A_LIBS})
  set_property(GLOBAL APPEND PROPERTY VEX_LOGIC_TARGETS vex_${name})
  vex_use_pch(vex_${name} logic)
  vex_unity(vex_${name})

  if(ui_src)
    add_library(vex_${name}_ui STATIC ${ui_src})
    target_include_directories(vex_${name}_ui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/ui)
    target_compile_options(vex_${name}_ui PRIVATE ${VEX_WARNINGS})
    set_target_properties(vex_${name}_ui PROPERTIES AUTOMOC ON)
    target_link_libraries(vex_${name}_ui PUBLIC vex_${name} Qt6::Widgets ${A_UI_DEPS} ${A_UI_LIBS})
    vex_use_pch(vex_${name}_ui ui)
    vex_unity(vex_${name}_ui)
  endif()
endfunction()

# The test binaries' own sources (fixtures and test bodies, which mostly wait for the libraries,
# the database and the windows) are compiled with less optimisation than the libraries they test:
# at -Og, the optimisations that keep code as written, a batch of test files takes a fifth to a
# quarter less compiler time than at -O1 and about half of -O2 (one batch of the shell's window
# tests: 28.7 s of user time at -O2, 17.8 s at -O1, 14.2 s at -Og; one of the data layer's tests:
# 20.0 s at -O1, 15.0 s at -Og), and the libraries, the programs and the benchmarks keep the build
# type's. -O0 would save a little more but drops __OPTIMIZE__, so the shared precompiled header,
# made at the build type's level, could not serve those compiles. Empty: the build type's flags.
set(VEX_TEST_OPTIMIZE "-Og" CACHE STRING "Optimisation of the test binaries' own sources in optimised builds")

function(_vex_add_test_binary target dir libs support pch)
  file(GLOB src CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  if(NOT src)
    return()
  endif()
  add_executable(${target} ${src})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  target_compile_options(${target} PRIVATE ${VEX_WARNINGS})
  if(VEX_TEST_OPTIMIZE AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    target_compile_options(${target} PRIVATE ${VEX_TEST_OPTIMIZE})
  endif()
  target_link_libraries(${target} PRIVATE ${libs} GTest::gtest GTest::gmock)
  if(TARGET ${support})
    target_link_libraries(${target} PRIVATE ${support})
  else()
    target_link_libraries(${target} PRIVATE GTest::gtest_main)
  endif()
  # The test mains run Qt offscreen; tests find the source and build folders at run time
  # (TestDirs.h), so no compile command carries the checkout's location.
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  vex_use_pch(${target} ${pch})
  vex_unity(${target})
  # VEX_TEST_FILTER (set by the caller): a negative filter ("-a.b:c.d") of the tests to register,
  # where some of the binary's tests are registered apart (those run under Xvfb). The tests are
  # registered after each link from the binary's own list (VexSuiteTests.cmake): each test is a
  # CTest test, and the tests of a suite share one process unless the suite is in VEX_TESTS_APART.
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_tests.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D EXE=$<TARGET_FILE:${target}> -D OUT=${ctest_file} -D WORKDIR=${CMAKE_BINARY_DIR}
            -D RUNNER=${CMAKE_SOURCE_DIR}/tests/support/suite_run.sh -D RESULTS=${CMAKE_BINARY_DIR}/Testing/suites
            "-D FILTER=${VEX_TEST_FILTER}" "-D APART=${VEX_TESTS_APART}"
            -P ${CMAKE_SOURCE_DIR}/cmake/VexSuiteTests.cmake
    BYPRODUCTS ${ctest_file}
    VERBATIM)
  file(WRITE ${include_file}
    "if(EXISTS \"${ctest_file}\")\n  include(\"${ctest_file}\")\nelse()\n  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# A window test run again on offscreen screens of 1280×800 and 1600×1000 (the screens of
# tests/support/screens), as "<test>.At<size>".
function(vex_add_screen_tests target)
  foreach(test IN LISTS ARGN)
    foreach(size 1280x800 1600x1000)
      add_test(NAME ${test}.At${size}
        COMMAND ${target} --gtest_filter=${test}
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
      set_tests_properties(${test}.At${size} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_SOURCE_DIR}/tests/support/screens/${size}.json"
        PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] 1 test\\.")
    endforeach()
  endforeach()
endfunction()

function(vex_add_tests name)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  _vex_add_test_binary(test_${name} ${CMAKE_CURRENT_SOURCE_DIR} "vex_${name};${A_LIBS}" vex_test_support test)
  if(TARGET vex_${name}_ui)
    _vex_add_test_binary(test_${name}_ui ${CMAKE_CURRENT_SOURCE_DIR}/ui "vex_${name}_ui;${A_LIBS}" vex_test_support_ui test_ui)
  endif()
endfunction()

# A benchmark program of bench/ (plain timing programs built with the project, not part of their
# tests' timing) and its two CTest tests:
#
#   vex_add_bench(<name> SOURCE file ... [LIBS lib ...] [INCLUDES folder ...] [DEPENDS target ...]
#                 [SMOKE_ARGS arg ...] [NO_BROKEN])
#     bench_<name>         the program, from SOURCE, linked with LIBS; built after DEPENDS
#     bench.smoke.<name>   the program once at a tiny volume: it must get through its fixture and
#                          its own comparison of the two sides (a non-zero exit fails); no time is
#                          asserted. SMOKE_ARGS give the tiny volume to a program that takes size
#                          arguments; VEX_BENCH_SMOKE picks it for the others (bench/BenchSize.h).
#     bench.broken.<name>  the same run with one side of each comparison broken on purpose, which
#                          must exit 1 (bench/expect_difference.sh): a program that compares
#                          nothing, or ignores what it compared, fails here. NO_BROKEN: a program
#                          that compares nothing of its own.
# A program whose vex_ libraries or DEPENDS are not in the build is left out; the folder's
# bench.smoke.every_program test then names its source (vex_bench_every_program).
function(vex_add_bench name)
  cmake_parse_arguments(A "NO_BROKEN" "" "SOURCE;LIBS;INCLUDES;DEPENDS;SMOKE_ARGS" ${ARGN})
  foreach(t IN LISTS A_LIBS A_DEPENDS)
    if((t MATCHES "^vex_" OR t IN_LIST A_DEPENDS) AND NOT TARGET ${t})
      return()
    endif()
  endforeach()
  set(t bench_${name})
  add_executable(${t} ${A_SOURCE})
  target_compile_options(${t} PRIVATE ${VEX_WARNINGS})
  if(A_LIBS)
    target_link_libraries(${t} PRIVATE ${A_LIBS})
  endif()
  if(A_INCLUDES)
    target_include_directories(${t} PRIVATE ${A_INCLUDES})
  endif()
  if(A_DEPENDS)
    add_dependencies(${t} ${A_DEPENDS})
  endif()
  # A program on the project's libraries starts from the logic libraries' precompiled header (when
  # the build makes them): most of its compile is otherwise the Qt and standard headers. A program
  # without Qt keeps its plain compile.
  if(A_LIBS MATCHES "(^|;)(vex_|Qt6::)")
    vex_use_pch(${t} logic)
  endif()

  add_test(NAME bench.smoke.${name} COMMAND ${t} ${A_SMOKE_ARGS} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(bench.smoke.${name} PROPERTIES ENVIRONMENT "VEX_BENCH_SMOKE=1;QT_QPA_PLATFORM=offscreen"
                       TIMEOUT 600 LABELS bench_smoke)
  if(NOT A_NO_BROKEN)
    add_test(NAME bench.broken.${name} COMMAND /bin/sh ${CMAKE_CURRENT_SOURCE_DIR}/expect_difference.sh
             $<TARGET_FILE:${t}> ${A_SMOKE_ARGS} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(bench.broken.${name} PROPERTIES
                         ENVIRONMENT "VEX_BENCH_SMOKE=1;VEX_BENCH_BREAK=1;QT_QPA_PLATFORM=offscreen"
                         TIMEOUT 600 LABELS bench_smoke)
  endif()
  foreach(src IN LISTS A_SOURCE)
    if(src MATCHES "\\.cpp$")
      get_filename_component(src ${src} NAME)
      set_property(DIRECTORY APPEND PROPERTY VEX_BENCH_SOURCES ${src})
    endif()
  endforeach()
endfunction()

# bench.smoke.every_program: every program source of the folder must be run by a smoke test (and so
# by its broken run). The sources of the programs vex_add_bench made are compared, when the test
# runs, with the folder's *.cpp files as they are then, so a program added without vex_add_bench
# (or left out of the build) fails it (bench/CheckSmokeTests.cmake). Called once, at the end of
# the folder's CMakeLists.txt.
function(vex_bench_every_program)
  get_property(covered DIRECTORY PROPERTY VEX_BENCH_SOURCES)
  list(JOIN covered "\n" text)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/smoke_sources.txt "${text}\n")
  add_test(NAME bench.smoke.every_program
           COMMAND ${CMAKE_COMMAND} -DBENCH_DIR=${CMAKE_CURRENT_SOURCE_DIR} -DCOVERED=${CMAKE_CURRENT_BINARY_DIR}/smoke_sources.txt
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/CheckSmokeTests.cmake)
  set_tests_properties(bench.smoke.every_program PROPERTIES LABELS bench_smoke)
endfunction()

# A logic library must stay free of widgets: refuse Qt6::Widgets and Qt6::PrintSupport
# among its links, its own or those of the vex_ libraries it links.
function(_vex_collect_links target out)
  set(result)
  get_target_property(l ${target} LINK_LIBRARIES)
  if(l)
    foreach(x IN LISTS l)
      list(APPEND result ${x})
      if(TARGET ${x} AND x MATCHES "^vex_")
        _vex_collect_links(${x} sub)
        list(APPEND result ${sub})
      endif()
    endforeach()
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Every library of the build named vex_<name> without the _ui ending (and its _ui_objects
# form), test and precompiled-header helpers left aside, counts as logic too: a library that
# links widgets says so in its name.
function(_vex_collect_named_logic dir out)
  set(result)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(STATIC|SHARED|OBJECT)_LIBRARY$" AND t MATCHES "^vex_"
       AND NOT t MATCHES "_ui$|_ui_objects$|^vex_test_|^vex_pch_|^vex_fuzz_")
      list(APPEND result ${t})
    endif()
  endforeach()
  get_property(subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(s IN LISTS subs)
    _vex_collect_named_logic(${s} sub)
    list(APPEND result ${sub})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(vex_check_logic_targets)
  get_property(targets GLOBAL PROPERTY VEX_LOGIC_TARGETS)
  _vex_collect_named_logic(${CMAKE_SOURCE_DIR} named)
  list(APPEND targets ${named})
  list(REMOVE_DUPLICATES targets)
  foreach(t IN LISTS targets)
    _vex_collect_links(${t} links)
    foreach(x IN LISTS links)
      if(x MATCHES "Qt6::Widgets|Qt6::PrintSupport|Qt::Widgets|Qt::PrintSupport|_ui$")
        message(FATAL_ERROR "Логическая библиотека ${t} не должна зависеть от ${x}: окна и печать только в библиотеке _ui")
      endif()
    endforeach()
  endforeach()
endfunction()

# Qt's moc behind a cache of its results (tools/moc_cache.py), kept beside the compiler cache's:
# with every compile from the compiler cache, moc's half a second per header was most of a build.
# Set on every target with AUTOMOC once the whole tree has been read.
function(vex_use_moc_cache)
  if(NOT VEX_MOC_CACHE OR NOT VEX_CCACHE OR NOT TARGET Qt6::moc)
    return()
  endif()
  # The system's interpreter first: a version manager's shim would cost more per header than moc.
  find_program(VEX_MOC_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
  find_program(VEX_MOC_PYTHON3 python3)
  if(NOT VEX_MOC_PYTHON3)
    return()
  endif()
  get_target_property(moc Qt6::moc IMPORTED_LOCATION)
  if(NOT moc)
    get_target_property(configs Qt6::moc IMPORTED_CONFIGURATIONS)
    foreach(c IN LISTS configs)
      get_target_property(moc Qt6::moc IMPORTED_LOCATION_${c})
      if(moc)
        break()
      endif()
    endforeach()
  endif()
  if(NOT moc OR NOT EXISTS "${moc}")
    return()
  endif()
  set(wrapper ${CMAKE_BINARY_DIR}/moc-cache.sh)
  file(WRITE ${wrapper}.new "#!/bin/sh\nexec \"${VEX_MOC_PYTHON3}\" \"${CMAKE_SOURCE_DIR}/tools/moc_cache.py\" \"${CMAKE_SOURCE_DIR}\" \"${CMAKE_BINARY_DIR}\" \"${moc}\" \"$@\"\n")
  file(COPY_FILE ${wrapper}.new ${wrapper} ONLY_IF_DIFFERENT)
  file(REMOVE ${wrapper}.new)
  file(CHMOD ${wrapper} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      get_target_property(automoc ${t} AUTOMOC)
      if(automoc)
        set_target_properties(${t} PROPERTIES AUTOMOC_EXECUTABLE ${wrapper})
      endif()
    endforeach()
  endwhile()
endfunction()
