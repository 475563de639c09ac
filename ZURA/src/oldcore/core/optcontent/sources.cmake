zura_core_sources(
  OCConfig.cpp
  OCG.cpp
  OCProperties.cpp
)
