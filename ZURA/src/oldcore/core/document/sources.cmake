zura_core_sources(
  Document.cpp
  Document_Page_Labels.cpp
  Document_Save.cpp
  Optimized_Save_Manager.cpp
  PDF_File_Info.cpp
  PDF_File_Info_Save.cpp
)
