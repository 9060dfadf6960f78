# What keeps a cold build short on a two-core machine (scripts/ci-time measures it).
# Included from Zaventa.cmake, before any target; folders need nothing.
#
# - ZV_FAST_LINKER: link with lld (Debian's package, installed by scripts/setup) instead of
#   ld.bfd. A hundred-odd test programs each link the same static libraries; bfd spends
#   most of each link copying debug sections.
# - ZV_SPLIT_DWARF: -gsplit-dwarf keeps the debug info of each object in a .dwo file beside
#   it; objects, archives and programs carry only a skeleton, so every link reads and writes
#   a fraction of what it did. gdb finds the .dwo files in the build folder.
# - ZV_LINE_DEBUG_INFO: -g1, line tables and functions without variables and types, for
#   the build of scripts/test (build/ci): backtraces keep files and lines, and each file
#   compiles about an eighth faster. Off elsewhere: a developer's build keeps full -g.
# - ZV_TESTS_LIGHT_OPTIMIZATION: the test programs' own files compile at -O1 (zv_test):
#   -O2 took three quarters of their compile time, and they were two thirds of the whole
#   build's, for code that mostly calls the libraries, which keep the build type's
#   optimization. -O1 compiles them in half the time of -O2; -O0 would take a quarter, but
#   tests that work the standard containers hard in their own code ran ten times slower.
# - ZV_UNITY_BUILD: each library compiles its sources in batches of 16 as one file, so the
#   heavy headers (Qt, the platform layer) are parsed once a batch instead of once a file.
#   On in the build of scripts/test; off by default, so a developer's edit recompiles one
#   file. File-local names therefore stay unique within a library (no two files of one
#   library may each have their own `Paint` or `kPi`); a library whose system headers clash
#   turns it off for itself.
#
# Precompiled headers (the standard library, Qt's drawing classes, GoogleTest) were tried
# and left out: with GCC 12 loading a 30-180 MB .gch cost each file 2-4 s of system time,
# as much as the parsing it saved, and more on the small files.

include(CheckLinkerFlag)

option(ZV_FAST_LINKER "Link with lld when the compiler can use it" ON)
if(ZV_FAST_LINKER)
  check_linker_flag(CXX "-fuse-ld=lld" ZV_HAVE_LLD)
  if(ZV_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

option(ZV_SPLIT_DWARF "Keep debug info in .dwo files beside the objects (faster links)" ON)
if(ZV_SPLIT_DWARF AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options($<$<CONFIG:Debug,RelWithDebInfo>:-gsplit-dwarf>)
endif()

option(ZV_LINE_DEBUG_INFO "Debug info of line tables only (-g1), as the CI build has it" OFF)
if(ZV_LINE_DEBUG_INFO)
  add_compile_options($<$<CONFIG:Debug,RelWithDebInfo>:-g1>)
endif()

option(ZV_TESTS_LIGHT_OPTIMIZATION "Compile the test programs' own code at -O1" ON)

option(ZV_UNITY_BUILD "Compile each library's sources in batches (the CI build)" OFF)
if(ZV_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)
endif()
