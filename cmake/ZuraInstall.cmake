# The installed product, laid out below the prefix P:
#   P/bin                      zura, app, browserpeek, shellverb, hostwatch
#   P/lib/zura                 the shared libraries the programs and modules link
#   P/lib/zura/modules         the plug-in modules (no test module) and the
#                              programs they start (the script runner)
#   P/share/zura/resources     CMaps, colour profiles, encodings, templates, scripts
#   P/share/applications, P/share/icons, P/share/man/man1, bash completion
# The tree is relocatable: programs find the libraries through an RPATH
# relative to themselves, and zura finds the modules and the resources
# from its own folder. Programs and libraries are installed stripped.
include_guard(GLOBAL)

set(ZURA_INSTALL_LIB lib/zura)
set(ZURA_INSTALL_MODULES lib/zura/modules)
set(ZURA_INSTALL_RESOURCES_DIR share/zura/resources CACHE STRING
  "Where the resource tree is installed, relative to the install prefix")
# The programs users start; every other program of the build is a test or
# a driver and stays out.
set(ZURA_INSTALLED_PROGRAMS zura app browserpeek shellverb hostwatch)
# Programs only the modules start: they lie beside the modules, with no link
# in bin.
set(ZURA_INSTALLED_HELPERS zura-js-runner)

# Every target below `dir`, recursively.
function(zura_targets_below dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    zura_targets_below(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# A target the tests alone use: built in a tests or tools folder, or named
# so.
function(zura_is_test_target target out)
  get_target_property(source ${target} SOURCE_DIR)
  set(test OFF)
  if(source MATCHES "/(tests|tools|fuzz|bench)(/|$)" OR target MATCHES "(^|_)test|probe|fuzz|bench|sample|^zura_debug_")
    set(test ON)
  endif()
  set(${out} ${test} PARENT_SCOPE)
endfunction()

# zura_run_path(<target> <installed>): the run path of a file that is
# installed, where `installed` finds the product's libraries from the
# installed file. The file is linked with its final run path, which also
# names the build tree's library folder (lib/ beside bin/ and modules/) when
# that differs: left to CMake, the build tree's run path is rewritten at
# install time, and to make room for that CMake pads it with empty entries,
# which the loader reads as the current folder, so that a program or module
# started from the build tree loaded any library of the name it looked for
# from the folder the user stood in.
function(zura_run_path target installed)
  get_target_property(type ${target} TYPE)
  set(kind LIBRARY)
  if(type STREQUAL "EXECUTABLE")
    set(kind RUNTIME)
  endif()
  get_target_property(folder ${target} ${kind}_OUTPUT_DIRECTORY)
  if(NOT folder)
    set(folder ${CMAKE_${kind}_OUTPUT_DIRECTORY})
  endif()
  file(RELATIVE_PATH built ${folder} ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
  set(path "${installed}")
  if(built STREQUAL "")
    set(built_path "$ORIGIN")
  else()
    set(built_path "$ORIGIN/${built}")
  endif()
  if(NOT built_path STREQUAL installed)
    list(APPEND path "${built_path}")
  endif()
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "${path}" BUILD_WITH_INSTALL_RPATH ON)
endfunction()

function(zura_install_product)
  # Stripped unless the one who installs asks otherwise (-DCMAKE_INSTALL_DO_STRIP=0).
  install(CODE "if(NOT DEFINED CMAKE_INSTALL_DO_STRIP)
    set(CMAKE_INSTALL_DO_STRIP 1)
  endif()")
  zura_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    get_target_property(excluded ${target} EXCLUDE_FROM_ALL)
    if(excluded)
      continue()
    endif()
    if(type STREQUAL "EXECUTABLE" AND target IN_LIST ZURA_INSTALLED_HELPERS)
      zura_run_path(${target} "$ORIGIN/..")
      install(TARGETS ${target} RUNTIME DESTINATION ${ZURA_INSTALL_MODULES})
    elseif(type STREQUAL "EXECUTABLE")
      if(NOT target IN_LIST ZURA_INSTALLED_PROGRAMS)
        continue()
      endif()
      get_target_property(output ${target} RUNTIME_OUTPUT_DIRECTORY)
      zura_run_path(${target} "$ORIGIN/../${ZURA_INSTALL_LIB}")
      if(output STREQUAL ZURA_MODULES_DIR)
        # Its clients start it from the modules' folder; bin holds a link.
        zura_run_path(${target} "$ORIGIN/..")
        install(TARGETS ${target} RUNTIME DESTINATION ${ZURA_INSTALL_MODULES})
        install(CODE "file(MAKE_DIRECTORY \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin)
          file(CREATE_LINK ../${ZURA_INSTALL_MODULES}/${target} \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${target} SYMBOLIC)")
      else()
        install(TARGETS ${target} RUNTIME DESTINATION bin)
      endif()
    elseif(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
      zura_is_test_target(${target} test)
      if(test)
        continue()
      endif()
      get_target_property(output ${target} LIBRARY_OUTPUT_DIRECTORY)
      if(output STREQUAL ZURA_MODULES_DIR)
        zura_run_path(${target} "$ORIGIN/..")
        install(TARGETS ${target} LIBRARY DESTINATION ${ZURA_INSTALL_MODULES})
      else()
        zura_run_path(${target} "$ORIGIN")
        install(TARGETS ${target} LIBRARY DESTINATION ${ZURA_INSTALL_LIB})
      endif()
    endif()
  endforeach()

  # The resource tree (the CMaps and colour profiles have rules of their
  # own), and the modules' scripts. The app reads its resources from the
  # modules' folder: a relative link leads it to the shared data.
  install(DIRECTORY ${ZURA_RESOURCES_DIR}/ DESTINATION ${ZURA_INSTALL_RESOURCES_DIR}
    PATTERN CMap EXCLUDE PATTERN Color EXCLUDE)
  if(IS_DIRECTORY ${ZURA_MODULES_DIR}/resources OR TARGET domainset)
    install(DIRECTORY ${ZURA_MODULES_DIR}/resources/ DESTINATION ${ZURA_INSTALL_RESOURCES_DIR})
  endif()
  install(CODE "file(CREATE_LINK ../../../${ZURA_INSTALL_RESOURCES_DIR}
    \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ZURA_INSTALL_MODULES}/resources SYMBOLIC)")

  # Desktop entries, the icon and bash completion.
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/zura.desktop ${CMAKE_SOURCE_DIR}/packaging/zura-convert.desktop
    DESTINATION share/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/zura.svg DESTINATION share/icons/hicolor/scalable/apps)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/zura-completion.bash
    DESTINATION share/bash-completion/completions RENAME zura)

  # A man page per program, made from its --help once it is built.
  set(pages)
  set(summaries
    "zura|read, render, search, fill, sign and convert PDF documents"
    "app|the desktop PDF program (it needs the outside user-interface service)"
    "browserpeek|open a PDF from a web browser in the desktop program"
    "shellverb|the file manager's verbs: register, unregister and convert"
    "hostwatch|the host service the desktop program talks to")
  foreach(entry ${summaries})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 program)
    list(GET parts 1 summary)
    if(NOT TARGET ${program})
      continue()
    endif()
    set(commands)
    if(program STREQUAL "zura")
      set(commands info text render search fields fill edit-text sign verify annotate attach detach pages encrypt decrypt
        convert)
    endif()
    set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
    add_custom_command(OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/scripts/make-man.py ${page} ${program} "${summary}"
              $<TARGET_FILE:${program}> ${commands}
      DEPENDS ${program} ${CMAKE_SOURCE_DIR}/scripts/make-man.py
      COMMENT "Writing the man page of ${program}"
      VERBATIM)
    list(APPEND pages ${page})
  endforeach()
  add_custom_target(man-pages ALL DEPENDS ${pages})
  install(FILES ${pages} DESTINATION share/man/man1)

  # The services index of the installed modules, written last: it records
  # the files as they lie there (stripped), so that the provider loads only
  # the modules a program asks for.
  if(TARGET modlist)
    install(CODE "execute_process(
      COMMAND \${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:modlist> --write-index
              \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ZURA_INSTALL_MODULES}
      OUTPUT_QUIET RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(WARNING \"the services index of the installed modules could not be written: the modules load in name order\")
    endif()")
  endif()
endfunction()

# Debian packages: `cpack -G DEB` in the build folder. The dependencies
# come from the shared libraries the files link (dpkg-shlibdeps); the data
# packages the resource tree points into are named here.
set(CPACK_PACKAGE_NAME zura)
set(CPACK_PACKAGE_VENDOR "zura")
set(CPACK_PACKAGE_CONTACT "zura developers <zura@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "PDF suite: view, fill, sign, render, search and convert PDF documents")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-urw-base35")
# The e-book engine's hyphenation dictionary and page-font stand-ins, the
# office suite for .doc, .xls and .xlsx with the Python bridge that drives
# it, and CJK fonts.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "libreoffice-writer, libreoffice-calc, python3-uno, fonts-noto-cjk, hyphen-en-us, fonts-crosextra-carlito, fonts-crosextra-caladea")
include(CPack)
