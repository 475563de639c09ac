zura_core_sources(
  IccProfile.cpp
)
