zura_core_sources(
  Font_Description.cpp
  Font_Resource.cpp
)
