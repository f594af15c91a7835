# Run by the test bench.smoke.every_program over the benchmark folder (BENCH_DIR):
# 1. every *.cpp must be among the sources of the programs that have a "bench.smoke.<name>" test
#    (COVERED, one file name a line, written when the build was configured);
# 2. every *.cpp must be able to fail: the smoke test runs a program at a tiny volume and counts
#    only its exit code, so a program that compares its two sides (the model's work and its bare
#    statements, or a result and an independent count) but exits 0 when they differ passes with a
#    wrong result. The rule, read from the source with its // comments taken out, is static and
#    simple: the program's own source holds a non-zero exit, one of
#      return <non-zero number>;   EXIT_FAILURE   return <...> ? 0 : <non-zero>;
#      return <...> ? <non-zero> : 0;   return SidesExit();   return BenchReportExit();
#    (SidesExit of SidesCheck.h and BenchReportExit of ReportBench.h are the shared comparisons'
#    verdicts). It does not prove that the exit is reached on a difference; it catches a program
#    with no failing exit at all.
# Names the sources that break either rule.
cmake_minimum_required(VERSION 3.25)
file(GLOB _programs RELATIVE ${BENCH_DIR} ${BENCH_DIR}/*.cpp)
file(STRINGS ${COVERED} _covered)
set(_missing)
set(_never_fail)
set(_exit "return[ \t]+[1-9][0-9]*[ \t]*;|EXIT_FAILURE|return[ \t(][^;]*\\?[ \t]*0[ \t]*:[ \t]*[1-9][0-9]*[ \t]*;|return[ \t(][^;]*\\?[ \t]*[1-9][0-9]*[ \t]*:[ \t]*0[ \t]*;|return[ \t]+(SidesExit|BenchReportExit)\\(\\)[ \t]*;")
foreach(p IN LISTS _programs)
  if(NOT p IN_LIST _covered)
    list(APPEND _missing ${p})
  endif()
  file(READ ${BENCH_DIR}/${p} _text)
  string(REGEX REPLACE "//[^\n]*" "" _text "${_text}")
  if(NOT _text MATCHES "${_exit}")
    list(APPEND _never_fail ${p})
  endif()
endforeach()
list(LENGTH _programs _count)
if(_missing)
  list(JOIN _missing " " _names)
  message(SEND_ERROR "Benchmark sources without a bench.smoke test (add one in bench/CMakeLists.txt, or build them): ${_names}")
endif()
if(_never_fail)
  list(JOIN _never_fail " " _names)
  message(SEND_ERROR "Benchmark sources that never exit non-zero (compare the two sides and return SidesExit(), "
                     "see SidesCheck.h): ${_names}")
endif()
if(_missing OR _never_fail)
  message(FATAL_ERROR "bench.smoke.every_program failed")
endif()
message(STATUS "All ${_count} benchmark sources run in a bench.smoke test and can exit non-zero")
