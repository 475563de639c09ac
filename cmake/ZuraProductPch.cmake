# Precompiled standard-library headers for the product's own files in the
# batched builds (the sanitizer builds): each batch otherwise parses the same
# standard headers, about a sixth of its compile time. The compiler refuses a
# precompiled header built with other code-generation flags, so there is one
# per kind of target: executables (position-independent executables), shared
# libraries and object code with default visibility, and with hidden
# visibility (the plug-in modules). Builds without batches (release, the
# file-by-file include check) go without, so that a file that misses an
# #include still fails to compile there.

set(ZURA_PRODUCT_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib>
  <cstring> <deque> <filesystem> <fstream> <functional> <iterator> <limits> <map> <memory>
  <mutex> <optional> <set> <sstream> <stdexcept> <string> <string_view> <thread>
  <unordered_map> <utility> <vector>)

# The targets defined in a directory and the directories below it.
function(zura_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    zura_collect_targets(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# zura_product_precompiled_headers()
# Gives every product target that compiles C++ (and no C) and has no precompiled header
# of its own (the tests share theirs) the one of its kind. Called once, after
# every target is defined.
function(zura_product_precompiled_headers)
  if(NOT CMAKE_UNITY_BUILD OR ZURA_CORE_STANDALONE_CHECK)
    return()
  endif()
  set(cxx_headers)
  foreach(header ${ZURA_PRODUCT_PCH_HEADERS})
    list(APPEND cxx_headers "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
  endforeach()
  set(anchor ${CMAKE_SOURCE_DIR}/cmake/product_pch_anchor.cpp)
  add_executable(zura_pch_program EXCLUDE_FROM_ALL ${anchor})
  add_library(zura_pch_library OBJECT EXCLUDE_FROM_ALL ${anchor})
  add_library(zura_pch_hidden OBJECT EXCLUDE_FROM_ALL ${anchor})
  set_target_properties(zura_pch_hidden PROPERTIES
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  foreach(anchor_target zura_pch_program zura_pch_library zura_pch_hidden)
    target_precompile_headers(${anchor_target} PRIVATE ${cxx_headers})
  endforeach()
  zura_collect_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY|STATIC_LIBRARY|OBJECT_LIBRARY)$"
        OR target MATCHES "^zura_pch_")
      continue()
    endif()
    get_target_property(reuse ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    get_target_property(disabled ${target} DISABLE_PRECOMPILE_HEADERS)
    if(reuse OR own OR disabled)
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    set(cxx OFF)
    set(c OFF)
    foreach(source ${sources})
      if(source MATCHES "\\.(cpp|cxx|cc)$")
        set(cxx ON)
      elseif(source MATCHES "\\.c$")
        # A target that compiles C too would need a C header of its kind.
        set(c ON)
      endif()
    endforeach()
    if(NOT cxx OR c)
      continue()
    endif()
    get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
    if(type STREQUAL "EXECUTABLE")
      set(kind zura_pch_program)
    elseif(visibility STREQUAL "hidden")
      set(kind zura_pch_hidden)
    else()
      set(kind zura_pch_library)
    endif()
    target_precompile_headers(${target} REUSE_FROM ${kind})
  endforeach()
endfunction()
