zura_core_sources(
  FontDescription.cpp
  StandardFontData.cpp
  StandardFontPrograms.cpp
  StandardFontTable.cpp
)
