# The standard-14 fonts.
#
# Glyph widths: generate_widths.py reads Adobe's Core 14 AFM files from the
# PDFBox jar of Debian's libpdfbox2-java (as a zip; no Java needed), checks
# them and writes the width table into the build tree; it is not committed.
#
# Programs: the URW Type 1 programs of Debian's fonts-urw-base35 are read from
# their files when the table is built, never compiled in. The build stages
# their folder under the resource root as fonts/standard; at run time the
# core is given that folder, or reads ZURA_STANDARD_FONTS_DIR, or falls back
# to Debian's folder.

set(ZURA_SYSTEM_PYTHON /usr/bin/python3 CACHE FILEPATH "Debian's Python, which runs the generators")
find_file(ZURA_PDFBOX_JAR pdfbox2.jar PATHS /usr/share/java NO_DEFAULT_PATH
  DOC "The PDFBox jar holding Adobe's Core 14 AFM files")
if(NOT ZURA_PDFBOX_JAR)
  message(FATAL_ERROR "pdfbox2.jar not found in /usr/share/java: install libpdfbox2-java "
    "(scripts/install-deps.sh), or set ZURA_PDFBOX_JAR.")
endif()

set(zura_standard_fonts_dir ${CMAKE_CURRENT_SOURCE_DIR}/standard-fonts)
set(zura_standard_fonts_gen ${CMAKE_CURRENT_BINARY_DIR}/generated/standard-fonts)
add_custom_command(
  OUTPUT ${zura_standard_fonts_gen}/Standard_Glyph_Widths_Data.cpp
         ${zura_standard_fonts_gen}/standard_font_afm_facts.h
  COMMAND ${ZURA_SYSTEM_PYTHON} ${zura_standard_fonts_dir}/generate_widths.py
          --jar ${ZURA_PDFBOX_JAR}
          --out-cpp ${zura_standard_fonts_gen}/Standard_Glyph_Widths_Data.cpp
          --out-facts ${zura_standard_fonts_gen}/standard_font_afm_facts.h
  DEPENDS ${zura_standard_fonts_dir}/generate_widths.py ${ZURA_PDFBOX_JAR}
  COMMENT "Generating the standard-font glyph widths from Adobe's AFM files"
  VERBATIM)
target_sources(zura_core_model PRIVATE
  ${zura_standard_fonts_gen}/Standard_Glyph_Widths_Data.cpp
  ${zura_standard_fonts_gen}/standard_font_afm_facts.h)
# The AFM facts header is read by the tests only.
target_include_directories(zura_core_model PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/generated)

set(ZURA_STANDARD_FONTS_SOURCE /usr/share/fonts/X11/Type1 CACHE PATH
  "Folder of the URW base-35 Type 1 programs (.pfb) staged as the standard fonts")
if(IS_DIRECTORY ${ZURA_STANDARD_FONTS_SOURCE})
  file(MAKE_DIRECTORY ${ZURA_RESOURCES_DIR}/fonts)
  file(CREATE_LINK ${ZURA_STANDARD_FONTS_SOURCE} ${ZURA_RESOURCES_DIR}/fonts/standard SYMBOLIC)
else()
  message(WARNING "${ZURA_STANDARD_FONTS_SOURCE} does not exist: install fonts-urw-base35 "
    "(scripts/install-deps.sh); the standard font table cannot be built without it.")
endif()

# Every glyph width compared with what fontTools' AFM reader finds in the jar.
zura_add_test(core_standard_fonts_oracle
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/standard-fonts/oracle_standard_fonts.cpp
  LIBS zura_core
  LABELS oracle)
if(TARGET core_standard_fonts_oracle)
  target_compile_definitions(core_standard_fonts_oracle PRIVATE
    ZURA_SYSTEM_PYTHON="${ZURA_SYSTEM_PYTHON}"
    ZURA_PDFBOX_JAR="${ZURA_PDFBOX_JAR}"
    ZURA_AFM_ORACLE_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/tests/standard-fonts/standard_fonts_afm_oracle.py")
endif()

# The generator refuses AFM files other than Adobe's.
if(ZURA_BUILD_TESTS AND NOT ZURA_TSAN_ONLY)
  add_test(NAME core_standard_fonts_generator_checks
    COMMAND ${ZURA_SYSTEM_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/tests/standard-fonts/standard_fonts_generator_check.py
            ${zura_standard_fonts_dir}/generate_widths.py ${ZURA_PDFBOX_JAR}
            ${CMAKE_CURRENT_BINARY_DIR}/standard-fonts-generator-check)
  set_tests_properties(core_standard_fonts_generator_checks PROPERTIES TIMEOUT 120)
endif()
