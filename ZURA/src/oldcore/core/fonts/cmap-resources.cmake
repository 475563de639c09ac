# Predefined CMaps: the resource root's "CMap" folder holds one file per
# CMap, named exactly like it. Debian's poppler-data ships them (BSD-3-clause)
# one folder per character collection, with no name in two collections; the
# build links them flat into the staged resource tree and installs the same
# tree. Only the collection folders are staged: the identity CMaps beside them
# are left out (Identity-H and Identity-V are built into the CMap code, and
# Identity-UTF16-H carries another licence).

set(ZURA_CMAP_SOURCE /usr/share/poppler/cMap CACHE PATH
  "Folder of poppler-data's CMaps, one subfolder per character collection")
set(ZURA_INSTALL_RESOURCES_DIR share/zura/resources CACHE STRING
  "Where the resource tree is installed, relative to the install prefix")

if(IS_DIRECTORY ${ZURA_CMAP_SOURCE})
  file(GLOB zura_cmap_files LIST_DIRECTORIES false ${ZURA_CMAP_SOURCE}/*/*)
  set(zura_cmap_dir ${ZURA_RESOURCES_DIR}/CMap)
  file(REMOVE_RECURSE ${zura_cmap_dir})
  file(MAKE_DIRECTORY ${zura_cmap_dir})
  foreach(cmap ${zura_cmap_files})
    get_filename_component(cmap_name ${cmap} NAME)
    file(CREATE_LINK ${cmap} ${zura_cmap_dir}/${cmap_name} SYMBOLIC)
  endforeach()
  install(FILES ${zura_cmap_files} DESTINATION ${ZURA_INSTALL_RESOURCES_DIR}/CMap)
else()
  message(WARNING "${ZURA_CMAP_SOURCE} does not exist: install poppler-data "
    "(scripts/install-deps.sh); fonts that name a predefined CMap cannot be read without it.")
endif()
