zura_core_sources(
  Document_Repository.cpp
  Resource_Repository.cpp
)
