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
endfunction()

# zura_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [TSAN] [DEPENDS ...])
# A GoogleTest program registered with CTest. TSAN marks tests that also run
# in the ThreadSanitizer build (the only ones registered there).
function(zura_add_test name)
  cmake_parse_arguments(T "TSAN" "" "SOURCES;LIBS;LABELS;DEPENDS" ${ARGN})
  if(NOT ZURA_BUILD_TESTS)
    return()
  endif()
  if(ZURA_TSAN_ONLY AND NOT T_TSAN)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    ZURA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ZURA_BINARY_DIR="${CMAKE_BINARY_DIR}"
    ZURA_MODULES_DIR="${ZURA_MODULES_DIR}"
    ZURA_RESOURCES_DIR="${ZURA_RESOURCES_DIR}"
    ZURA_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    ZURA_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  set(labels ${T_LABELS})
  if(T_TSAN)
    list(APPEND labels tsan)
    add_dependencies(tsan-tests ${name})
  endif()
  set(props TIMEOUT 600)
  if(labels)
    list(JOIN labels ";" joined)
    list(APPEND props LABELS "${joined}")
  endif()
  # The test list is read when CTest starts; a sanitizer build on a busy
  # machine can take longer than the default five seconds to print it.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ${props})
  if(TARGET all-tests)
    add_dependencies(all-tests ${name})
  endif()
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
  if(NOT ZURA_BUILD_TESTS OR ZURA_TSAN_ONLY)
    return()
  endif()
  if(ZURA_LIBFUZZER)
    add_executable(${name} ${F_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/fuzz_assertions_check.cpp)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${name} ${F_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/fuzz_replay_main.cpp)
  endif()
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  if(NOT ZURA_LIBFUZZER)
    add_test(NAME ${name}.replay COMMAND ${name} ${F_CORPUS})
    set_tests_properties(${name}.replay PROPERTIES LABELS fuzz TIMEOUT 600)
  endif()
  if(TARGET all-tests)
    add_dependencies(all-tests ${name})
  endif()
endfunction()
