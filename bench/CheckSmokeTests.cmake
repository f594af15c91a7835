# Run by the test bench.smoke.every_program over the benchmark folder (BENCH_DIR): every *.cpp
# must be among the sources of the programs that have a "bench.smoke.<name>" test (COVERED, one
# file name a line, written when the build was configured). Each such program also runs as
# "bench.broken.<name>" with a side of its comparison broken on purpose and must exit 1 there
# (expect_difference.sh), which is what shows that it fails on a wrong result.
# Names the sources without a smoke test.
cmake_minimum_required(VERSION 3.25)
file(GLOB _programs RELATIVE ${BENCH_DIR} ${BENCH_DIR}/*.cpp)
file(STRINGS ${COVERED} _covered)
set(_missing)
foreach(p IN LISTS _programs)
  if(NOT p IN_LIST _covered)
    list(APPEND _missing ${p})
  endif()
endforeach()
list(LENGTH _programs _count)
if(_missing)
  list(JOIN _missing " " _names)
  message(FATAL_ERROR "Benchmark sources without a bench.smoke test (add one in bench/CMakeLists.txt, or build them): ${_names}")
endif()
message(STATUS "All ${_count} benchmark sources run in a bench.smoke test and its broken run")
