# The toolchain and the settings that make the build fast, included first from the root
# CMakeLists.txt: the language standard and output folders, the linker, the optimisation flags,
# the compiler cache and moc's, the record CTest orders a fresh build's tests by, the fuzz build
# and the shared precompiled headers (their owners are made by vex_setup_pch() once the packages
# are found).

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
# Executables export their symbols (-rdynamic), so call stacks in error reports name the routines.
set(CMAKE_ENABLE_EXPORTS ON)
# The linker: mold when installed (tools/deps.sh), else lld, else the compiler's own (GNU ld).
# The build links some 190 programs, most of them large test binaries, over the same static
# libraries: with GNU ld that took 650 s of processor time and most of a build whose objects all
# came from the compiler cache; mold links the same in about a third of that.
#   -DVEX_LINKER=auto|mold|lld|gold|bfd|default
include(CheckLinkerFlag)
include(CheckCXXSourceRuns)
set(VEX_LINKER "auto" CACHE STRING "Linker: auto (mold, else lld, else the compiler's default), mold, lld, gold, bfd or default")
set(VEX_LINKER_CHOSEN "")
if(VEX_LINKER STREQUAL "auto")
  foreach(ld mold lld)
    check_linker_flag(CXX "-fuse-ld=${ld}" VEX_LINKER_HAS_${ld})
    if(VEX_LINKER_HAS_${ld})
      set(VEX_LINKER_CHOSEN ${ld})
      break()
    endif()
  endforeach()
elseif(NOT VEX_LINKER STREQUAL "default")
  set(VEX_LINKER_CHOSEN ${VEX_LINKER})
endif()
if(VEX_LINKER_CHOSEN)
  add_link_options(-fuse-ld=${VEX_LINKER_CHOSEN})
  message(STATUS "Linker: ${VEX_LINKER_CHOSEN}")
endif()
# Relative relocations packed (DT_RELR): the loader reads a few kilobytes at start instead of
# megabytes of relocation entries for the large programs. Only when a program so linked runs and
# has them: the C library refuses DT_RELR without its version mark, which GNU ld adds and older
# mold does not, and older lld ignores the option with a warning.
set(CMAKE_REQUIRED_LINK_OPTIONS "-Wl,-z,pack-relative-relocs")
if(VEX_LINKER_CHOSEN)
  list(PREPEND CMAKE_REQUIRED_LINK_OPTIONS "-fuse-ld=${VEX_LINKER_CHOSEN}")
endif()
set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_runs("
  #include <link.h>
  static int a, b;
  static int *table[] = {&a, &b};
  int main()
  {
      bool relr = false;
      for (const ElfW(Dyn) *d = _DYNAMIC; d->d_tag != DT_NULL; ++d)
          relr = relr || d->d_tag == 36; // DT_RELR
      return relr && table[0] == &a && table[1] == &b ? 0 : 1;
  }" VEX_LINKER_RELR_${VEX_LINKER_CHOSEN})
unset(CMAKE_REQUIRED_LINK_OPTIONS)
unset(CMAKE_REQUIRED_QUIET)
if(VEX_LINKER_RELR_${VEX_LINKER_CHOSEN})
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -Wl,-z,pack-relative-relocs")
endif()
# Optimised builds carry no debug information: with it the test binaries of every subsystem took
# several gigabytes of disk, more than a build machine can be counted on to have free.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "" FORCE)
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "" FORCE)

# The compiler cache sees paths under the source folder as relative ones (base_dir) and leaves the
# working folder out of its hash, so a clone in another folder is served from the same cache. No
# compile command may carry an absolute path of the checkout: tests find their folders at run time.
find_program(CCACHE_PROGRAM ccache)
find_program(ENV_PROGRAM env)
if(CCACHE_PROGRAM AND ENV_PROGRAM)
  # Precompiled headers are cached too (their defines and time macros are not part of the key;
  # GCC in the cache's preprocessor mode needs -fpch-preprocess, below); the inode cache spares
  # hashing the large precompiled headers again for every file that uses them.
  # Depend mode: the cache keys a compile by its command, its source and the headers the
  # compiler's own dependency file names (every compile of the build writes one, -MD), and never
  # runs the preprocessor a second time for a compile it has not seen. That second run was about
  # a tenth of each missed compile (a batch of the foundation library: 4.26 s of user time
  # without the cache, 4.69 s through it, 4.28 s in depend mode), so most of a build on a new
  # machine. A change of a precompiled header still misses (the cache hashes the header the
  # compile is given with -include).
  set(VEX_CCACHE ${ENV_PROGRAM} CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=true
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime CCACHE_INODECACHE=true
      CCACHE_DEPEND=true ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${VEX_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${VEX_CCACHE})
endif()
option(VEX_MOC_CACHE "Keep moc's results beside the compiler cache's (tools/moc_cache.py)" ON)
# Resources are written without the files' modification times (format 1), so a fresh checkout
# generates the same resource sources and the cache serves them; nothing reads those times.
set(VEX_RCC_OPTIONS --format-version 1)
set(CMAKE_AUTORCC_OPTIONS ${VEX_RCC_OPTIONS})
# Tests and benchmarks read the source folder from here (tests/support/TestDirs.h).
file(WRITE ${CMAKE_BINARY_DIR}/source-dir.txt "${CMAKE_SOURCE_DIR}\n")

# CTest starts the tests it knows to take longest first, from the record of their times it keeps
# in the build. A build that has never run its tests has no such record and would start them in
# the order they are declared, so that the scenarios across processes and the benchmarks' smoke
# runs, declared last, would end the run alone; it starts from the record of a whole run kept in
# tests/ctest_costs.txt instead (written by tools/test-costs.sh). Tests it does not name start last.
set(vex_cost_record ${CMAKE_BINARY_DIR}/Testing/Temporary/CTestCostData.txt)
if(NOT EXISTS ${vex_cost_record} AND EXISTS ${CMAKE_SOURCE_DIR}/tests/ctest_costs.txt)
  configure_file(${CMAKE_SOURCE_DIR}/tests/ctest_costs.txt ${vex_cost_record} COPYONLY)
endif()

# The fuzz harnesses of tests/fuzz ("make fuzz", tools/fuzz.sh): a build of their own with clang,
# every library compiled for libFuzzer with the address and undefined-behaviour sanitizers.
option(VEX_FUZZ "Build the libFuzzer harnesses of tests/fuzz (clang only)" OFF)
if(VEX_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

include(Vex)
if(VEX_USE_PCH AND VEX_CCACHE)
  add_compile_options(-fpch-preprocess)
endif()
