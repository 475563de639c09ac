zura_core_sources(
  Appearance_Dictionary.cpp
)
