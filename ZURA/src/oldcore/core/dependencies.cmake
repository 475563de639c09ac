# Outside libraries the PDF core links. Each area adds its own lines.

# Security handler: OpenSSL's libcrypto for the SHA-2 hashes and AES-CBC of
# the AES-256 handlers (kept out of public headers); the core links it for
# signing anyway. The crypt tests also use it as an outside oracle.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
# zura_link_test_program(<program> <library>...): links outside libraries
# that a test program itself calls (as an oracle, or to open files
# directly), once the tests' folder has defined the program.
function(zura_link_test_program program)
  # A deferred call reads variables when it runs: bake the values in now.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL zura_link_test_program_now ${program} ${ARGN})")
endfunction()
function(zura_link_test_program_now program)
  if(TARGET ${program})
    target_link_libraries(${program} PRIVATE ${ARGN})
  endif()
endfunction()
zura_link_test_program(core_crypt_oracle_tests OpenSSL::Crypto)

# Stream filters: zlib for Flate; the image codecs: libjpeg-turbo for DCT,
# OpenJPEG for JPX, jbig2dec for JBIG2 (their headers stay in the codec
# glue's source).
find_package(ZLIB REQUIRED)
target_link_libraries(zura_core_outside INTERFACE ZLIB::ZLIB)
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZURA_IMAGE_CODECS REQUIRED IMPORTED_TARGET libjpeg libopenjp2 jbig2dec)
target_link_libraries(zura_core_outside INTERFACE PkgConfig::ZURA_IMAGE_CODECS)

# FreeType: the font layer opens every font program as a face; the
# standard-font tests open every standard program directly too.
find_package(Freetype REQUIRED)
target_link_libraries(zura_core_outside INTERFACE Freetype::Freetype)
zura_link_test_program(core_standard_fonts_tests Freetype::Freetype)

# Core string conversions: the ANSI code page through charsetkit (UTF-8 the
# core converts itself).
target_link_libraries(zura_core_outside INTERFACE charsetkit)

# Signing on save: OpenSSL gathers the signed bytes and reads the signer's
# certificate. The signing tests sign with it too.
target_link_libraries(zura_core_outside INTERFACE OpenSSL::Crypto)
zura_link_test_program(core_file_oracle_tests OpenSSL::Crypto)

# Colour management: Little CMS 2 builds the profiles and transforms.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)
target_link_libraries(zura_core_outside INTERFACE PkgConfig::LCMS2)
include(${CMAKE_CURRENT_SOURCE_DIR}/graphics/color-profiles.cmake)
zura_link_test_program(core_graphics_oracle_tests PkgConfig::LCMS2)

# Installed fonts: the list of font files comes from our fontconfig layer;
# HarfBuzz's subsetter cuts font programs down for embedding.
target_link_libraries(zura_core_outside INTERFACE fontlist)
pkg_check_modules(ZURA_HARFBUZZ_SUBSET REQUIRED IMPORTED_TARGET harfbuzz-subset)
target_link_libraries(zura_core_outside INTERFACE PkgConfig::ZURA_HARFBUZZ_SUBSET)

# The order of the core's outside libraries in a module's list of libraries.
# A module is loaded with its own symbol scope, searched after the program's:
# the libraries that take the most lookups when the module loads (Little CMS
# and HarfBuzz bind every call to themselves at load, then FreeType and the
# image codecs) come first, so that each lookup passes fewer libraries.
# --as-needed: a library the module does not call is not added (LLVM's
# linker; GNU ld would drop a library named before the objects that call it).
if(ZURA_LLD AND NOT ZURA_SANITIZE)
  target_link_options(zura_core_outside INTERFACE
    "-Wl,--push-state,--as-needed,-llcms2,-lharfbuzz,-lfreetype,-ljbig2dec,-ljpeg,-lopenjp2,-lharfbuzz-subset,-lfontconfig,--pop-state")
endif()
