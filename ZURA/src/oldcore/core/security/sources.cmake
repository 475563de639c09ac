zura_core_sources(
  CryptSystem.cpp
)
