zura_core_sources(
  DefaultProfiles.cpp
)
