# The font host and the image builder of the domainset module, as a static
# library the module links and their tests drive directly. Included from the
# module's CMakeLists.txt.
add_library(domainset_parts STATIC
  ${CMAKE_CURRENT_LIST_DIR}/imagebuilder/ImageXObjectBuilder.cpp)
target_include_directories(domainset_parts PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(domainset_parts PUBLIC zura_core_public service_common graphics_abi)
set_target_properties(domainset_parts PROPERTIES
  POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
