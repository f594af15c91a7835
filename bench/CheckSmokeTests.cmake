# Run by the test bench.smoke.every_program: every *.cpp of the benchmark folder (BENCH_DIR) must
# be among the sources of the programs that have a "bench.smoke.<name>" test (COVERED, one file
# name a line, written when the build was configured). Names the sources that are not.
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
message(STATUS "All ${_count} benchmark sources run in a bench.smoke test")
