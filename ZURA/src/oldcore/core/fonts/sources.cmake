zura_core_sources(
  Font_Description.cpp
)
