# The default color profiles under the resource root's Color folder.
#
# RGB: the sRGB profile of Debian's icc-profiles-free, under the file name the
# core reads. CMYK: no free SWOP output profile ships in Debian, so one is
# made at build time with Argyll's colprof from the SWOP characterization data
# (CGATS TR 003, "ANSI/CGATS/SWOP TR 003-2007") that icc-profiles-free ships.
# The same tree is installed with the product.
set(ZURA_SRGB_PROFILE_SOURCE /usr/share/color/icc/sRGB.icc CACHE FILEPATH "The sRGB profile staged as the default RGB profile")
set(ZURA_SWOP_DATA /usr/share/color/icc/TR003.ti3 CACHE FILEPATH "SWOP characterization data the CMYK profile is made from")
find_program(ZURA_COLPROF colprof)
set(zura_color_dir ${ZURA_RESOURCES_DIR}/Color)
set(zura_color_work ${CMAKE_CURRENT_BINARY_DIR}/color-profiles)
if(NOT EXISTS ${ZURA_SRGB_PROFILE_SOURCE} OR NOT EXISTS ${ZURA_SWOP_DATA} OR NOT ZURA_COLPROF)
  message(FATAL_ERROR "The color profiles need icc-profiles-free and argyll (scripts/install-deps.sh).")
endif()
add_custom_command(
  OUTPUT "${zura_color_dir}/sRGB Color Space Profile.icm"
  COMMAND ${CMAKE_COMMAND} -E make_directory ${zura_color_dir}
  COMMAND ${CMAKE_COMMAND} -E copy ${ZURA_SRGB_PROFILE_SOURCE} "${zura_color_dir}/sRGB Color Space Profile.icm"
  DEPENDS ${ZURA_SRGB_PROFILE_SOURCE}
  COMMENT "Staging the sRGB profile"
  VERBATIM)
# colprof reads <base>.ti3 and writes the profile named by -O; -ql keeps
# the build short (about 20 s) at a mean error well under 1 dE.
add_custom_command(
  OUTPUT ${zura_color_dir}/USWebCoatedSWOP.icc
  COMMAND ${CMAKE_COMMAND} -E make_directory ${zura_color_work} ${zura_color_dir}
  COMMAND ${CMAKE_COMMAND} -E copy ${ZURA_SWOP_DATA} ${zura_color_work}/TR003.ti3
  COMMAND ${ZURA_COLPROF} -ql -D "US Web Coated (SWOP), CGATS TR 003" -C "Made from ANSI/CGATS/SWOP TR 003-2007 data"
          -O ${zura_color_dir}/USWebCoatedSWOP.icc ${zura_color_work}/TR003
  DEPENDS ${ZURA_SWOP_DATA}
  COMMENT "Making the SWOP CMYK profile with colprof"
  VERBATIM)
add_custom_target(zura_color_profiles ALL
  DEPENDS "${zura_color_dir}/sRGB Color Space Profile.icm" ${zura_color_dir}/USWebCoatedSWOP.icc)
add_dependencies(zura_core_model zura_color_profiles)
install(DIRECTORY ${zura_color_dir} DESTINATION ${ZURA_INSTALL_RESOURCES_DIR})
