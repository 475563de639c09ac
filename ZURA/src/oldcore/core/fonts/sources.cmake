zura_core_sources(
  Character_Encodings.cpp
  Font_Description.cpp
  Font_Dictionary.cpp
  Font_Resource.cpp
  Free_Type.cpp
)
