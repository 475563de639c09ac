# Outside libraries the PDF core links. Each area adds its own lines.

# Security handler: Crypto++ for the SHA-2 hashes and AES-CBC of the AES-256
# handlers (kept out of public headers). The crypt tests use OpenSSL as an
# outside oracle.
find_library(ZURA_CRYPTOPP_LIBRARY NAMES cryptopp crypto++ REQUIRED)
find_path(ZURA_CRYPTOPP_INCLUDE_DIR NAMES cryptopp/sha.h REQUIRED)
target_link_libraries(zura_core PRIVATE ${ZURA_CRYPTOPP_LIBRARY})
target_include_directories(zura_core SYSTEM PRIVATE ${ZURA_CRYPTOPP_INCLUDE_DIR})
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
function(zura_link_crypt_test_oracles)
  foreach(test core_crypt_primitives_oracle core_crypt_keys_oracle core_crypt_aes256_oracle)
    if(TARGET ${test})
      target_link_libraries(${test} PRIVATE OpenSSL::Crypto)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL zura_link_crypt_test_oracles)

# Stream filters: zlib for Flate; the image codecs: libjpeg-turbo for DCT,
# OpenJPEG for JPX, jbig2dec for JBIG2 (their headers stay in the codec
# glue's source).
find_package(ZLIB REQUIRED)
target_link_libraries(zura_core PRIVATE ZLIB::ZLIB)
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZURA_IMAGE_CODECS REQUIRED IMPORTED_TARGET libjpeg libopenjp2 jbig2dec)
target_link_libraries(zura_core PRIVATE PkgConfig::ZURA_IMAGE_CODECS)

# FreeType: the font layer opens every font program as a face; the
# standard-font tests open every standard program directly too.
find_package(Freetype REQUIRED)
target_link_libraries(zura_core PRIVATE Freetype::Freetype)
function(zura_link_standard_font_tests)
  if(TARGET core_standard_fonts_programs)
    target_link_libraries(core_standard_fonts_programs PRIVATE Freetype::Freetype)
  endif()
endfunction()
cmake_language(DEFER CALL zura_link_standard_font_tests)

# Core string conversions: UTF-8 through ICU, the ANSI code page through
# charsetkit.
find_package(ICU REQUIRED COMPONENTS uc)
target_link_libraries(zura_core PRIVATE ICU::uc)
target_link_libraries(zura_core PUBLIC charsetkit)

# Signing on save: OpenSSL gathers the signed bytes and reads the signer's
# certificate. The signing tests sign with it too.
target_link_libraries(zura_core PRIVATE OpenSSL::Crypto)
function(zura_link_signature_tests)
  if(TARGET core_signature_byte_ranges_oracle)
    target_link_libraries(core_signature_byte_ranges_oracle PRIVATE OpenSSL::Crypto)
  endif()
endfunction()
cmake_language(DEFER CALL zura_link_signature_tests)

# Colour management: Little CMS 2 builds the profiles and transforms.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)
target_link_libraries(zura_core PRIVATE PkgConfig::LCMS2)
include(${CMAKE_CURRENT_SOURCE_DIR}/graphics/colour-profiles.cmake)
function(zura_link_colour_oracle)
  if(TARGET core_colour_oracle)
    target_link_libraries(core_colour_oracle PRIVATE PkgConfig::LCMS2)
  endif()
endfunction()
cmake_language(DEFER CALL zura_link_colour_oracle)

# Installed fonts: the list of font files comes from our fontconfig layer;
# ICU gives the Unicode block of a character for the script fallback;
# HarfBuzz's subsetter cuts font programs down for embedding.
target_link_libraries(zura_core PRIVATE fontlist)
pkg_check_modules(ZURA_HARFBUZZ_SUBSET REQUIRED IMPORTED_TARGET harfbuzz-subset)
target_link_libraries(zura_core PRIVATE PkgConfig::ZURA_HARFBUZZ_SUBSET)
