# Build helpers shared by every folder.

# Adds every immediate subfolder that has a CMakeLists.txt, in name order.
function(zv_add_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# Tests run as a user's host does: the player asks for large pages for its own large
# buffers, and nothing asks the C library for them everywhere (where the kernel compacts
# memory for such asks, a script's heap of small blocks then stalls for most of a second).
set(ZV_TEST_ENV
    "QT_QPA_PLATFORM=offscreen"
    "FONTCONFIG_FILE=${CMAKE_SOURCE_DIR}/platform/gdi/fonts.conf"
    "ZV_REGISTRY=${CMAKE_BINARY_DIR}/test-registry"
    "ZV_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    "ZV_BINARY_DIR=${CMAKE_BINARY_DIR}")

option(ZV_STRICT "Fail when a test or benchmark names a source file that does not exist" OFF)

# True when every source exists. Several people build one working tree at once, so a
# program whose sources are still being written is skipped with a warning, except in
# strict builds (CI), where it is an error.
function(zv_sources_exist result)
  foreach(src ${ARGN})
    if(NOT IS_ABSOLUTE ${src})
      set(src ${CMAKE_CURRENT_SOURCE_DIR}/${src})
    endif()
    if(NOT EXISTS ${src})
      if(ZV_STRICT)
        message(FATAL_ERROR "missing source ${src}")
      endif()
      message(WARNING "skipped: missing source ${src}")
      set(${result} FALSE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${result} TRUE PARENT_SCOPE)
endfunction()

# zv_test(<name> SOURCES <files...> LIBS <targets...> [TIMEOUT <s>] [SHARDS <n>])
# One GoogleTest program, run by CTest headless. A folder's tests go into one program, whose
# files the CI build compiles together (ZV_UNITY_BUILD): each test file keeps its code in a
# namespace named after the file, so helpers of the same name in two files do not clash.
# SHARDS runs a long program as several CTest tests, each within a time limit of its own:
# one for each GoogleTest filter given (<name>.1, <name>.2, ...; positive patterns only)
# and <name>.rest for every test none of them names.
function(zv_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;SHARDS" ${ARGN})
  zv_sources_exist(ok ${T_SOURCES})
  if(NOT ok)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  list(LENGTH T_SOURCES count)
  if(count EQUAL 1)
    set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)  # nothing to batch
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
  if(ZV_TESTS_LIGHT_OPTIMIZATION)
    target_compile_options(${name} PRIVATE -O1)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(NOT T_SHARDS)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ZV_TEST_ENV}" TIMEOUT ${T_TIMEOUT})
    return()
  endif()
  set(number 0)
  foreach(filter ${T_SHARDS} rest)
    if(filter STREQUAL "rest")
      set(shard ${name}.rest)
      list(JOIN T_SHARDS ":" named)
      set(filter "-${named}")
    else()
      math(EXPR number "${number} + 1")
      set(shard ${name}.${number})
    endif()
    add_test(NAME ${shard} COMMAND ${name} --gtest_filter=${filter})
    set_tests_properties(${shard} PROPERTIES ENVIRONMENT "${ZV_TEST_ENV}" TIMEOUT ${T_TIMEOUT})
  endforeach()
endfunction()

# zv_bench(<name> SOURCES <files...> LIBS <targets...>)
# One Google Benchmark program (scripts/bench runs it for its figures). The tests run it once
# briefly (ZV_BENCH_BRIEF, see bench/brief.h) as <name>_runs, so that one that no longer
# runs to its figures fails them; the figures of that run are not looked at.
function(zv_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  zv_sources_exist(ok ${B_SOURCES})
  if(NOT ok)
    return()
  endif()
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  add_test(NAME ${name}_runs COMMAND ${name} --benchmark_min_time=0.001)
  set_tests_properties(${name}_runs PROPERTIES ENVIRONMENT "${ZV_TEST_ENV};ZV_BENCH_BRIEF=1" TIMEOUT 300
                       LABELS bench)
endfunction()

# zv_fuzz(<name> SOURCES <files...> LIBS <targets...>)
# A libFuzzer target, built only with -DZV_FUZZ=ON and clang.
function(zv_fuzz name)
  if(NOT ZV_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/BuildSpeed.cmake)
