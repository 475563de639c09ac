zura_core_sources(
  FDFDocument.cpp
  FDFToolkit.cpp
)
