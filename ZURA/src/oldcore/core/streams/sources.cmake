zura_core_sources(
  FilterChain.cpp
)
