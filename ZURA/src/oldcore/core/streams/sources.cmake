zura_core_sources(
  Filter_Chain.cpp
)
