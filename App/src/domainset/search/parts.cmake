# The search engine and the signature trust of the domainset module: static
# libraries that the document links, with tests that drive them directly.
if(TARGET domainset_search)
  return()
endif()

find_package(OpenSSL REQUIRED COMPONENTS Crypto)

add_library(domainset_search STATIC
  ${CMAKE_CURRENT_LIST_DIR}/SearchEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SearchMatch.cpp)
target_include_directories(domainset_search PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(domainset_search PUBLIC app_interfaces docgraph_proxy zura_core_public service_common
  support_proxy atom Threads::Threads)

add_library(domainset_signtrust STATIC
  ${CMAKE_CURRENT_LIST_DIR}/../signtrust/Certificate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../signtrust/SignTrustInfo.cpp)
target_include_directories(domainset_signtrust PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
# OpenSSL's headers only: libcrypto is opened on first use.
target_include_directories(domainset_signtrust PRIVATE ${OPENSSL_INCLUDE_DIR})
target_link_libraries(domainset_signtrust PUBLIC app_interfaces docgraph_proxy zura_core_public service_common
  support_proxy atom PRIVATE ${CMAKE_DL_LIBS})

set_target_properties(domainset_search domainset_signtrust PROPERTIES
  POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)

if(ZURA_BUILD_TESTS AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/tests/CMakeLists.txt)
  add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/tests ${CMAKE_CURRENT_BINARY_DIR}/search-tests)
endif()
