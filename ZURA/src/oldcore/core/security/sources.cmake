zura_core_sources(
  Crypt_System.cpp
)
