# Encoding data of the font layer, generated at build time by
# encodings/generate_encodings.py (Debian's Python, python3-fonttools):
# the standard encodings as C++ tables, and the "Encodings" resource folder
# with the named code tables and the glyph list.
set(zura_fonts_dir ${CMAKE_CURRENT_SOURCE_DIR}/fonts/encodings)
set(zura_fonts_gen ${CMAKE_CURRENT_BINARY_DIR}/generated/fonts)
add_custom_command(
  OUTPUT ${zura_fonts_gen}/Standard_Encodings_Data.cpp
  COMMAND ${ZURA_SYSTEM_PYTHON} ${zura_fonts_dir}/generate_encodings.py
          --out-cpp ${zura_fonts_gen}/Standard_Encodings_Data.cpp
  DEPENDS ${zura_fonts_dir}/generate_encodings.py ${zura_fonts_dir}/standard_encodings.txt
  COMMENT "Generating the standard encodings"
  VERBATIM)
target_sources(zura_core_model PRIVATE ${zura_fonts_gen}/Standard_Encodings_Data.cpp)

set(zura_encodings_stamp ${zura_fonts_gen}/encodings.stamp)
add_custom_command(
  OUTPUT ${zura_encodings_stamp}
  COMMAND ${ZURA_SYSTEM_PYTHON} ${zura_fonts_dir}/generate_encodings.py
          --jar ${ZURA_PDFBOX_JAR} --out-dir ${ZURA_RESOURCES_DIR}/Encodings
  COMMAND ${CMAKE_COMMAND} -E touch ${zura_encodings_stamp}
  DEPENDS ${zura_fonts_dir}/generate_encodings.py ${zura_fonts_dir}/standard_encodings.txt
          ${zura_fonts_dir}/tex_glyph_names.txt ${ZURA_PDFBOX_JAR}
  COMMENT "Generating the Encodings resource folder"
  VERBATIM)
add_custom_target(zura_encodings ALL DEPENDS ${zura_encodings_stamp})
add_dependencies(zura_core_model zura_encodings)
