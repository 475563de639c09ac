zura_core_sources(
  Document.cpp
  Document_PageLabels.cpp
  Document_Save.cpp
  OptimizedSaveSettings.cpp
  FileInfo.cpp
  FileInfo_Save.cpp
)
