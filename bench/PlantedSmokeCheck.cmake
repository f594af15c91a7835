# Run by the test bench.smoke.every_program_planted: CheckSmokeTests.cmake on copies of the
# benchmark folder (BENCH_DIR) with one program changed at a time so that it prints a difference
# of its two sides and still exits 0; the check must fail and name that program. The unchanged
# copy must pass. COVERED and WORK as for the check (WORK: a folder of the build to copy into).
cmake_minimum_required(VERSION 3.25)
function(run_check dir result output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DBENCH_DIR=${dir} -DCOVERED=${COVERED} -P ${BENCH_DIR}/CheckSmokeTests.cmake
                  RESULT_VARIABLE _r OUTPUT_VARIABLE _o ERROR_VARIABLE _e)
  set(${result} ${_r} PARENT_SCOPE)
  set(${output} "${_o}${_e}" PARENT_SCOPE)
endfunction()

file(GLOB _sources ${BENCH_DIR}/*.cpp)
set(_copy ${WORK}/planted_bench)
file(REMOVE_RECURSE ${_copy})
file(MAKE_DIRECTORY ${_copy})
file(COPY ${_sources} DESTINATION ${_copy})
run_check(${_copy} _r _o)
if(NOT _r EQUAL 0)
  message(FATAL_ERROR "The unchanged copy fails the check:\n${_o}")
endif()
set(_failed)
# One program changed: the text replaced by the replacement, the check run, the text put back.
function(plant _program _from _to)
  file(READ ${BENCH_DIR}/${_program} _text)
  string(FIND "${_text}" "${_from}" _at)
  if(_at LESS 0)
    set(_failed ${_failed} "${_program}: the planted case's text \"${_from}\" is no longer there" PARENT_SCOPE)
    return()
  endif()
  string(REPLACE "${_from}" "${_to}" _planted "${_text}")
  file(WRITE ${_copy}/${_program} "${_planted}")
  run_check(${_copy} _r _o)
  file(WRITE ${_copy}/${_program} "${_text}")
  string(REGEX REPLACE "[ \t\r\n]+" " " _flat "${_o}")
  if(_r EQUAL 0)
    set(_failed ${_failed} "${_program} planted to exit 0 on a difference passes the check" PARENT_SCOPE)
  elseif(NOT _flat MATCHES "never exit non-zero.*${_program}")
    set(_failed ${_failed} "${_program} planted: the check fails without naming it: ${_o}" PARENT_SCOPE)
  else()
    message(STATUS "${_program} planted to exit 0 on a difference: refused")
  endif()
endfunction()
# The shared comparison's verdict dropped: the difference printed, 0 returned.
plant(marks_list.cpp "return SidesExit();" "std::printf(\"SIDES DIFFER: rows\\n\"); return 0;")
# A program's own verdict left only in a comment.
plant(cards_query.cpp "return SidesExit();" "return 0; // return SidesExit();")
# The report benchmarks' verdict called but not returned.
plant(admin_tools.cpp "return BenchReportExit();" "BenchReportExit(); return 0;")
file(REMOVE_RECURSE ${_copy})
if(_failed)
  list(JOIN _failed "\n" _text)
  message(FATAL_ERROR "${_text}")
endif()
