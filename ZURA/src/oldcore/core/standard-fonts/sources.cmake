zura_core_sources(
  Font_Description.cpp
  Standard_Font_Data.cpp
  Standard_Font_Programs.cpp
  Standard_Font_Table.cpp
)
