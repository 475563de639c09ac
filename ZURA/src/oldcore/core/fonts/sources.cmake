zura_core_sources(
  CMap_Parser.cpp
  Font_CMap.cpp
  Font_Description.cpp
  Font_Resource.cpp
)
