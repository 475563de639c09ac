# Shared CMake helpers: plug-in modules, tests and fuzz replays.

# zura_add_module(<name> SOURCES ... [LIBS ...])
# A plug-in module: a shared library loaded by the service provider from the
# modules directory. Only the exports marked with ZURA_EXPORT are visible.
function(zura_add_module name)
  cmake_parse_arguments(M "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${M_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX "" 
    LIBRARY_OUTPUT_DIRECTORY ${ZURA_MODULES_DIR}
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${name} PRIVATE ${M_LIBS})
  target_link_options(${name} PRIVATE ${ZURA_NO_UNDEFINED})
  add_dependencies(all-modules ${name})
  zura_module_file(${name})
endfunction()

# zura_module_file(<target>)
# Names a target whose library lies in the modules directory, so that the
# directory's services index is written again after it changes.
function(zura_module_file name)
  set_property(GLOBAL APPEND PROPERTY ZURA_MODULE_FILES $<TARGET_FILE:${name}>)
  set_property(GLOBAL APPEND PROPERTY ZURA_MODULE_TARGETS ${name})
endfunction()

# zura_test_compile_options(<target>)
# The options of a test program's own files (and of the precompiled header
# they share). Under the sanitizers they are checked by AddressSanitizer
# only: UndefinedBehaviorSanitizer's checks on every pointer use made a third
# of their compile time, and what they would check is the tests' own code;
# the system's files, which the tests drive, keep both sanitizers.
function(zura_test_compile_options target)
  # gcc takes a batched file for a header and warns when a class there holds
  # a type of a file-local namespace (a fixture, say); in a batch that is no
  # fault.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  if(ZURA_SANITIZE MATCHES "undefined")
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined)
  endif()
  # AddressSanitizer checks each of their memory accesses through a call into
  # its runtime rather than inline code: the same checks, less code to
  # generate (about 7 % of their compile time); the tests' own code is
  # a small share of what they run.
  if(ZURA_SANITIZE MATCHES "address" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE --param=asan-instrumentation-with-call-threshold=0)
  endif()
  # The sanitizer builds optimise the system's code a little (its tests run
  # several times faster so); the tests' own files stay unoptimised, which
  # compiles them faster and keeps their failures easy to follow.
  if(ZURA_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# zura_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [TSAN] [DEPENDS ...]
#               [SHARDS n] [ISOLATE case...])
# A GoogleTest program registered with CTest as one entry, or as n entries
# that each run a share of its cases (GoogleTest's sharding) when SHARDS is
# given, so that a long program runs on several cores. Cases named in ISOLATE
# (GoogleTest filters) check what a process does once, at its start or its
# end; each runs as an entry and a process of its own. TSAN marks programs
# that also run in the ThreadSanitizer build (the only ones registered
# there); under that build the others are compiled (so every file meets the
# compiler's warnings) but neither linked nor registered.
function(zura_add_test name)
  cmake_parse_arguments(T "TSAN" "SHARDS" "SOURCES;LIBS;LABELS;DEPENDS;ISOLATE" ${ARGN})
  if(NOT ZURA_BUILD_TESTS)
    return()
  endif()
  set(registered ON)
  if(ZURA_TSAN_ONLY AND NOT T_TSAN)
    set(registered OFF)
  endif()
  if(registered)
    add_executable(${name} ${T_SOURCES})
  else()
    add_executable(${name} EXCLUDE_FROM_ALL ${T_SOURCES})
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    ZURA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ZURA_BINARY_DIR="${CMAKE_BINARY_DIR}"
    ZURA_MODULES_DIR="${ZURA_MODULES_DIR}"
    ZURA_RESOURCES_DIR="${ZURA_RESOURCES_DIR}"
    ZURA_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    ZURA_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  # GoogleTest and the standard library are parsed once for all tests.
  target_precompile_headers(${name} REUSE_FROM zura_test_pch)
  zura_test_compile_options(${name})
  # A test program's files are compiled a few at a time as one unit: what
  # they share (GoogleTest's templates, the standard library's, the core's
  # inline code) is generated once per batch instead of once per file.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  if(NOT registered)
    return()
  endif()
  set(labels ${T_LABELS})
  if(T_TSAN)
    list(APPEND labels tsan)
    add_dependencies(tsan-tests ${name})
  endif()
  if(TARGET all-tests)
    add_dependencies(all-tests ${name})
  endif()
  set(filter)
  foreach(isolated ${T_ISOLATE})
    add_test(NAME ${name}.${isolated} COMMAND ${name} --gtest_filter=${isolated}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name}.${isolated} PROPERTIES TIMEOUT 900)
    if(labels)
      set_tests_properties(${name}.${isolated} PROPERTIES LABELS "${labels}")
    endif()
  endforeach()
  if(T_ISOLATE)
    list(JOIN T_ISOLATE ":" isolated)
    set(filter --gtest_filter=-${isolated})
  endif()
  if(NOT T_SHARDS)
    set(T_SHARDS 1)
  endif()
  math(EXPR last "${T_SHARDS} - 1")
  foreach(index RANGE ${last})
    set(test ${name})
    if(T_SHARDS GREATER 1)
      math(EXPR number "${index} + 1")
      set(test ${name}.${number}of${T_SHARDS})
    endif()
    add_test(NAME ${test} COMMAND ${name} ${filter} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${test} PROPERTIES TIMEOUT 900)
    if(T_SHARDS GREATER 1)
      set_tests_properties(${test} PROPERTIES
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${index}")
    endif()
    if(labels)
      set_tests_properties(${test} PROPERTIES LABELS "${labels}")
    endif()
  endforeach()
endfunction()

# zura_typed_slots_probe(<name> SOURCE <file> LIBS ... [INTERFACES ...])
# A source written against interfaces' slot lists: it is built with the
# tests as it is, and once per planted fault (PLANT_WRONG_ARGUMENT,
# PLANT_MISSING_ARGUMENT, PLANT_WRONG_SERVER_MEMBER) by the tests
# typed_slots_<name>_reject_<fault>, which pass when the compiler refuses it
# for that reason. With INTERFACES the source covers several interfaces and
# each fault is planted in one of them at a time (PLANT_IN_<INTERFACE> beside
# the fault; tests typed_slots_<name>_<interface>_reject_<fault>). Each test
# runs the compiler on the probe as the build would (scripts/compile-probe.py),
# so they run side by side.
function(zura_typed_slots_probe name)
  cmake_parse_arguments(P "" "SOURCE" "LIBS;INTERFACES" ${ARGN})
  if(NOT ZURA_BUILD_TESTS OR ZURA_TSAN_ONLY)
    return()
  endif()
  add_library(typed_slots_${name} OBJECT ${P_SOURCE})
  target_link_libraries(typed_slots_${name} PRIVATE ${P_LIBS})
  add_dependencies(all-tests typed_slots_${name})
  # The headers the probe includes are precompiled with it once; each
  # planted fault then compiles only the probe's own code against them, in
  # about half the time (gcc reads a precompiled header it cannot use as
  # text instead; the clang builds go without).
  set(headers)
  file(STRINGS ${P_SOURCE} lines REGEX "^#include ")
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(lines)
  endif()
  foreach(line ${lines})
    string(REGEX REPLACE "^#include[ \t]+([<\"][^>\"]+[>\"]).*$" "\\1" header "${line}")
    list(APPEND headers "${header}")
  endforeach()
  if(headers)
    target_precompile_headers(typed_slots_${name} PRIVATE ${headers})
  endif()
  set(places "${P_INTERFACES}")
  if(NOT places)
    set(places "-")
  endif()
  foreach(place ${places})
    foreach(pair "WRONG_ARGUMENT|cannot convert|could not convert|invalid conversion|cannot initialize a parameter|no matching function"
        "MISSING_ARGUMENT|too few arguments|no matching function"
        "WRONG_SERVER_MEMBER|does not take the parameters its slot declares|does not carry the parameters its event declares")
      string(FIND "${pair}" "|" bar)
      string(SUBSTRING "${pair}" 0 ${bar} fault)
      math(EXPR rest "${bar} + 1")
      string(SUBSTRING "${pair}" ${rest} -1 refusal)
      string(TOLOWER ${fault} lower)
      set(test typed_slots_${name}_reject_${lower})
      set(definitions PLANT_${fault} ZURA_PLANTED_FAULT)
      if(NOT place STREQUAL "-")
        string(TOLOWER ${place} where)
        string(TOUPPER ${place} upper)
        set(test typed_slots_${name}_${where}_reject_${lower})
        list(APPEND definitions PLANT_IN_${upper})
      endif()
      set(target ${test}_probe)
      add_library(${target} OBJECT EXCLUDE_FROM_ALL ${P_SOURCE})
      target_link_libraries(${target} PRIVATE ${P_LIBS})
      target_compile_definitions(${target} PRIVATE ${definitions})
      if(headers)
        target_precompile_headers(${target} REUSE_FROM typed_slots_${name})
      endif()
      # Only the compiler's refusal is wanted: no code is generated.
      target_compile_options(${target} PRIVATE -fsyntax-only)
      add_test(NAME ${test} COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/scripts/compile-probe.py
        ${CMAKE_BINARY_DIR} ${target})
      set_tests_properties(${test} PROPERTIES PASS_REGULAR_EXPRESSION "${refusal}")
    endforeach()
  endforeach()
endfunction()

# zura_add_fuzzer(<name> SOURCES ... [LIBS ...] CORPUS <dir>)
# A fuzz target written against LLVMFuzzerTestOneInput. Under the normal
# build it links a replay driver and CTest replays every file of the corpus;
# the replay fails when the corpus folder is missing or holds no file. With
# -DZURA_LIBFUZZER=ON under clang it links libFuzzer instead, and fails to
# build unless assertions and the standard library's checks are on.
function(zura_add_fuzzer name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT F_CORPUS)
    message(FATAL_ERROR "zura_add_fuzzer(${name}): no CORPUS folder given")
  endif()
  if(NOT ZURA_BUILD_TESTS)
    return()
  endif()
  if(ZURA_LIBFUZZER)
    add_executable(${name} ${F_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/fuzz_assertions_check.cpp)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  elseif(ZURA_TSAN_ONLY)
    # Compiled for the warnings, not linked or run.
    add_executable(${name} EXCLUDE_FROM_ALL ${F_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/fuzz_replay_main.cpp)
  else()
    add_executable(${name} ${F_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/fuzz_replay_main.cpp)
  endif()
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  if(ZURA_TSAN_ONLY)
    return()
  endif()
  if(NOT ZURA_LIBFUZZER)
    add_test(NAME ${name}.replay COMMAND ${name} ${F_CORPUS})
    set_tests_properties(${name}.replay PROPERTIES LABELS fuzz TIMEOUT 600)
  endif()
  if(TARGET all-tests)
    add_dependencies(all-tests ${name})
  endif()
endfunction()

# A group of the verbs only the checks drive, "zura debug GROUP VERB ...":
# a library zura loads when the group is named (ZURA/tools/zura/
# DebugGroup.h), so that the commands users run carry none of the libraries
# the verbs need. It lives in lib/zura-debug and is never installed. ALIAS
# is an old driver's name kept while scripts call it: a link to zura in
# bin/ that runs the group (zura knows the name); the checks' command lines
# name it as ${CMAKE_BINARY_DIR}/bin/ALIAS.
function(zura_add_debug_group group)
  cmake_parse_arguments(G "" "ALIAS" "SOURCES;LIBS;DEPENDS" ${ARGN})
  set(target zura_debug_${group})
  add_library(${target} MODULE ${G_SOURCES})
  target_link_libraries(${target} PRIVATE zura_cli ${G_LIBS})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${group}
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/zura-debug)
  if(G_DEPENDS)
    add_dependencies(${target} ${G_DEPENDS})
  endif()
  if(G_ALIAS)
    set(link ${CMAKE_BINARY_DIR}/bin/${G_ALIAS})
    add_custom_target(${G_ALIAS} ALL
      COMMAND ${CMAKE_COMMAND} -E create_symlink zura ${link}
      BYPRODUCTS ${link})
    add_dependencies(${G_ALIAS} zura ${target})
  endif()
  if(TARGET all-tests)
    add_dependencies(all-tests ${target})
  endif()
endfunction()
