zura_core_sources(
  AppearanceDictionary.cpp
)
