zura_core_sources(
  DocumentRepository.cpp
  ResourceRepository.cpp
)
