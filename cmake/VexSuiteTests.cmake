cmake_minimum_required(VERSION 3.25)
# Run after a test binary is linked (cmake -P): lists its GoogleTest tests and writes the CTest
# file that registers them. Every test stays a CTest test of its own name, but the tests of a
# suite run in one process: a test named after the suite runs them all (tests/support/suite_run.sh)
# and each test's own CTest test prints its output from that run and takes its result from it
# (a CTest fixture, so "ctest -R <suite.test>" runs the suite's process first). A suite of one
# test, and the suites named in APART (whose tests need a process each), run a process per test.
#
#   -D EXE=<binary> -D OUT=<ctest file> -D WORKDIR=<folder> -D RUNNER=<suite_run.sh>
#   -D RESULTS=<folder of the runs' outputs> [-D FILTER=<negative gtest filter>] [-D APART=<suite;...>]
set(filter_arg)
if(FILTER)
  set(filter_arg "--gtest_filter=*${FILTER}")
endif()
execute_process(
  COMMAND "${EXE}" --gtest_list_tests ${filter_arg}
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE rc
  TIMEOUT 60)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${rc})")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
set(suite)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(tests_${suite})
  elseif(suite AND line MATCHES "^  ([^ #]+)")
    list(APPEND tests_${suite} "${CMAKE_MATCH_1}")
  endif()
endforeach()

get_filename_component(exe_name "${EXE}" NAME)
set(text "# Made by VexSuiteTests.cmake from ${exe_name} --gtest_list_tests\n")
foreach(suite IN LISTS suites)
  list(LENGTH tests_${suite} count)
  if(count EQUAL 0)
    continue()
  endif()
  set(apart OFF)
  if(count EQUAL 1 OR suite IN_LIST APART)
    set(apart ON)
  endif()
  # Disabled tests stay listed as CTest shows them: disabled.
  set(enabled)
  foreach(t IN LISTS tests_${suite})
    if(suite MATCHES "^DISABLED_" OR t MATCHES "^DISABLED_")
      string(APPEND text "add_test([==[${suite}.${t}]==] [==[${EXE}]==] [==[--gtest_filter=${suite}.${t}]==])\n"
             "set_tests_properties([==[${suite}.${t}]==] PROPERTIES DISABLED TRUE)\n")
    else()
      list(APPEND enabled "${t}")
    endif()
  endforeach()
  set(tests_${suite} ${enabled})
  list(LENGTH enabled count)
  if(count EQUAL 0)
    continue()
  elseif(count EQUAL 1)
    set(apart ON)
  endif()
  if(apart)
    foreach(t IN LISTS tests_${suite})
      string(APPEND text "add_test([==[${suite}.${t}]==] [==[${EXE}]==] [==[--gtest_filter=${suite}.${t}]==])\n"
             "set_tests_properties([==[${suite}.${t}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==]"
             " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==])\n")
    endforeach()
  else()
    string(REPLACE "/" "%" folder "${suite}")
    set(dir "${RESULTS}/${exe_name}/${folder}")
    string(APPEND text "add_test([==[${suite}]==] /bin/sh [==[${RUNNER}]==] run [==[${EXE}]==] [==[${suite}]==] [==[${dir}]==]"
           " [==[${FILTER}]==])\n"
           "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKDIR}]==]"
           " FIXTURES_SETUP [==[suite:${exe_name}:${suite}]==])\n")
    foreach(t IN LISTS tests_${suite})
      # The test's text from the suite's run; its result is GoogleTest's closing line for it there
      # (cat's exit code is not read: a missing text fails for want of that line).
      string(REPLACE "/" "%" file "${suite}.${t}")
      string(REPLACE "." "\\." name_re "${suite}.${t}")
      string(APPEND text "add_test([==[${suite}.${t}]==] cat [==[${dir}/${file}.txt]==])\n"
             "set_tests_properties([==[${suite}.${t}]==] PROPERTIES FIXTURES_REQUIRED [==[suite:${exe_name}:${suite}]==]"
             " PASS_REGULAR_EXPRESSION [==[\\[       OK \\] ${name_re} \\(]==]"
             " FAIL_REGULAR_EXPRESSION [==[\\[  FAILED  \\] ${name_re} \\(]==]"
             " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\] ${name_re} \\(]==])\n")
    endforeach()
  endif()
endforeach()

# Written only when changed, so a relink that adds no test leaves CTest's input alone.
set(old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
