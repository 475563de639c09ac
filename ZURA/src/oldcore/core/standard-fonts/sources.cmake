zura_core_sources(
  Standard_Font_Data.cpp
  Standard_Font_Programs.cpp
  Standard_Font_Table.cpp
)
