# The font host and the image builder of the domainset module: a static
# library the module links, with tests that drive it directly. Included by
# the module's CMakeLists.txt, or by App's own when the module is absent.
if(TARGET domainset_parts)
  return()
endif()

add_library(domainset_parts STATIC
  ${CMAKE_CURRENT_LIST_DIR}/fonthost/DocumentFontHost.cpp
  ${CMAKE_CURRENT_LIST_DIR}/imagebuilder/ImageXObjectBuilder.cpp)
target_include_directories(domainset_parts PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(domainset_parts PUBLIC app_interfaces zura_core_public service_common support_proxy atom
  graphics_abi)
set_target_properties(domainset_parts PROPERTIES
  POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)

if(ZURA_BUILD_TESTS)
  # The font host through its entries, starting from the options of a
  # scratch home.
  zura_add_test(domainset_font_host_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fonthost/tests/DocumentFontHostTest.cpp
    LIBS domainset_parts service_common_test_support services_test_environment
    DEPENDS settings services brand_service logger)

  # Bitmaps of "GraphicsService" and a stand-in bitmap built into images of
  # a document through the tables, saved and read back by poppler and mupdf.
  zura_add_test(domainset_image_builder_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/imagebuilder/tests/ImageXObjectBuilderTest.cpp
    LIBS domainset_parts docgraph_test_support
    LABELS oracle
    DEPENDS docgraph graphics_service services)
  if(TARGET domainset_image_builder_test)
    target_include_directories(domainset_image_builder_test PRIVATE ${CMAKE_SOURCE_DIR}/ZURA/src/Docgraph/tests)
  endif()
endif()
